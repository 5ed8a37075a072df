// URLs: any text parses or is refused; a parsed kiv or http URL's text parses back to it, and
// resolving against it never fails harder than refusing.
#include "base/comm/url.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = tlfuzz::CTextOf(data, size);
    const size_t split = input.find('\n');
    const std::string text = input.substr(0, split);
    TPtr<CUrl> url = new CUrl;
    url->NewUrl(text.c_str());
    // Only the schemes the URL writes out can be read back from its text.
    const PROTOCOL protocol = url->Protocol();
    if (url->Error() == 0 && (protocol == prKiv || protocol == prKivHost || protocol == prHttp)) {
        const std::string written = url->Url();
        TPtr<CUrl> again = new CUrl;
        again->NewUrl(written.c_str());
        tlfuzz::Require(again->Error() == 0 && again->Url() == written,
                        "a URL's text parses back to it", written + "\n" + again->Url());
    }
    if (split != std::string::npos) url->Resolve(input.substr(split + 1).c_str());
    return 0;
}
