/*
 * Turns a URL text into protocol, host, port, path and fragment, and puts the parts together
 * again. Parsing happens in one place, parseUrl, which the text constructor and NewUrl both use.
 * Resolving a text first makes a CUrl of it, parsed whole or joined to this URL's folder, and
 * hands that to the other Resolve, which works out the dot steps and fills in what the relative
 * URL lacks. The texts that come out are built from the parts on request, and the buffer forms
 * pass them through copyOut.
 */
#include "base/comm/url.h"

#include <cstring>
#include <vector>

#include "base/core/strings.h"

namespace {

// The parser works within the original's fixed buffers, so longer texts are refused.
constexpr size_t kLongestUrl = sizeString - 1;
constexpr size_t kLongestHostPart = 511;

// A text shorter than the prefix does not match: its terminating zero already differs.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool copyOut(const std::string& text, char* buffer, uint16_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    // The terminating zero needs room too: a size of 4 takes "abc" but refuses "abcd", and the
    // buffer then stays the empty text.
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The path with its "." and ".." steps worked out; ".." never climbs above the root. A step
// of either kind at the end leaves the path ending in "/", naming the folder.
std::string withoutDotSteps(const std::string& path) {
    std::vector<std::string> steps;
    size_t from = 0;
    bool folder = false;
    // The end itself counts as a start, so "a/" gives the steps "a" and "" and keeps its closing
    // "/". With "<" that slash would be lost. Example: "a/../b/." pushes "a", drops it, pushes "b"
    // and ends on ".", which gives "b/".
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        const std::string step = path.substr(from, to - from);
        folder = step == "." || step == "..";
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (step != ".") {
            steps.push_back(step);
        }
        from = to + 1;
    }
    std::string result;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i) result += '/';
        result += steps[i];
    }
    if (folder && !result.empty()) result += '/';
    return result;
}

}  // namespace

CUrl::CUrl() { SetTypeCode(kType); }

CUrl::CUrl(const char* text) : CUrl() { parseUrl(text); }

CUrl::CUrl(TPtr<CUrl> other) : CUrl() {
    if (other) copyParts(*other);
}

TPtr<CUrl> CUrl::Copy() {
    TPtr<CUrl> copy(new CUrl());
    copy->copyParts(*this);
    copy->SetError(CAtom::Error());
    return copy;
}

CUrl& CUrl::operator=(const CUrl& other) {
    if (this != &other) copyParts(other);
    return *this;
}

// The error code is not among the parts: Copy carries it over by itself, and an assignment leaves
// the target's as it was.
void CUrl::copyParts(const CUrl& other) {
    protocol_ = other.protocol_;
    host_ = other.host_;
    port_ = other.port_;
    path_ = other.path_;
    fragment_ = other.fragment_;
}

TPtr<CUrl> CUrl::NewUrl(const char* text) {
    parseUrl(text);
    return TPtr<CUrl>(this);
}

bool CUrl::parseUrl(const char* text) {
    SetError(0);
    host_.clear();
    port_.clear();
    path_.clear();
    fragment_.clear();
    std::string rest = text ? text : "";
    if (rest.size() > kLongestUrl) return Fail(errUrl);
    if (startsWithNoCase(rest, "kiv://"))
        protocol_ = prKiv;
    else if (startsWithNoCase(rest, "http://"))
        protocol_ = prHttp;
    else
        protocol_ = prOther;
    if (const size_t scheme = rest.find("://"); scheme != std::string::npos) {
        rest.erase(0, scheme + 3);
    }
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || slash > kLongestHostPart) return Fail(errUrl);
    if (slash > 0) {
        // "http://" with a host reads as "kiv://" with one, and keeps its own protocol.
        if (protocol_ == prKiv) protocol_ = prKivHost;
        const std::string hostPart = rest.substr(0, slash);
        const size_t colon = hostPart.find(':');
        host_ = hostPart.substr(0, colon);
        if (colon != std::string::npos) port_ = hostPart.substr(colon + 1);
    }
    rest.erase(0, slash + 1);
    const size_t hash = rest.find('#');
    if (hash != std::string::npos && hash > 0) {
        path_ = rest.substr(0, hash);
        fragment_ = rest.substr(hash + 1);
    } else {
        path_ = rest;
    }
    return !path_.empty() || Fail(errUrl);
}

TPtr<CUrl> CUrl::Resolve(TPtr<CUrl> relative) {
    SetError(0);
    // Dot steps can leave no path ("./" in the root folder): such a URL would not parse back.
    const std::string path = relative ? withoutDotSteps(relative->path_) : std::string();
    if (path.empty()) {
        Fail(errUrl);
        return TPtr<CUrl>();
    }
    TPtr<CUrl> result(new CUrl(relative));
    if (result->host_.empty()) {
        result->protocol_ = protocol_;
        result->host_ = host_;
        result->port_ = port_;
    }
    if (result->protocol_ == prOther) result->protocol_ = protocol_;
    result->path_ = path;
    return result;
}

TPtr<CUrl> CUrl::Resolve(const char* relative) {
    const std::string text = relative ? relative : "";
    // A null or empty text goes to the parser as well, gets no path there, and so ends as an empty
    // handle with errUrl.
    const bool reference =
        text.find("://") != std::string::npos || text.empty() || text[0] == '/' || text[0] == '#';
    if (reference) return Resolve(TPtr<CUrl>(new CUrl(relative)));
    TPtr<CUrl> path(new CUrl());
    path->protocol_ = prOther;
    const size_t folder = path_.rfind('/');
    // With the path "a/b" here, "../c#d" becomes "a/../c#d"; the fragment "d" is split off and the
    // dot steps leave "c". A path without "/" lies in the root folder, so the text stands alone.
    std::string combined = folder == std::string::npos ? text : path_.substr(0, folder + 1) + text;
    if (const size_t hash = combined.find('#'); hash != std::string::npos) {
        path->fragment_ = combined.substr(hash + 1);
        combined.erase(hash);
    }
    path->path_ = combined;
    return Resolve(path);
}

std::string CUrl::Url() const {
    std::string text;
    if (protocol_ == prKiv || protocol_ == prKivHost)
        text = "kiv://";
    else if (protocol_ == prHttp)
        text = "http://";
    text += host_;
    if (!port_.empty()) text += ":" + port_;
    return text + Resource();
}

std::string CUrl::Resource() const {
    std::string text;
    if (!path_.empty()) text = "/" + path_;
    if (!fragment_.empty()) text += "#" + fragment_;
    return text;
}

bool CUrl::Url(char* buffer, uint16_t size) const { return copyOut(Url(), buffer, size); }
bool CUrl::Resource(char* buffer, uint16_t size) const { return copyOut(Resource(), buffer, size); }
bool CUrl::Host(char* buffer, uint16_t size) const { return copyOut(host_, buffer, size); }
bool CUrl::Port(char* buffer, uint16_t size) const { return copyOut(port_, buffer, size); }
bool CUrl::Path(char* buffer, uint16_t size) const { return copyOut(path_, buffer, size); }
bool CUrl::Fragment(char* buffer, uint16_t size) const { return copyOut(fragment_, buffer, size); }

// A null handle equals no URL, so operator!= answers true for it.
bool CUrl::operator==(TPtr<CUrl> other) const {
    return other && protocol_ == other->protocol_ && EqualNoCase(host_, other->host_) &&
           EqualNoCase(port_, other->port_) && EqualNoCase(path_, other->path_) &&
           EqualNoCase(fragment_, other->fragment_);
}
