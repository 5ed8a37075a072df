// CUrl: a URL split into protocol, host, port, path and fragment, composed back into text,
// and resolved against a base. It knows the system's remote-file scheme "kiv://" and
// "http://"; any other scheme is dropped.
//
// A part is never absent: an empty part is the empty text. The path is held without its
// leading "/", the fragment without its "#", the port as written (no default port). Parsing
// a text that is not a URL, and resolving a URL without a path, leave errUrl in Error().
#pragma once
#include <cstdint>
#include <string>

#include "base/core/atom.h"
#include "base/core/ptr.h"

enum PROTOCOL : int32_t {
    prNone = 0,     // not set
    prOther = 1,    // no known scheme
    prKiv = 2,      // "kiv://" without a host
    prKivHost = 3,  // "kiv://" with a host
    prHttp = 4,     // "http://"
};

class CUrl : public CAtom {
    TL_TYPE(Url, CAtom)
public:
    CUrl();
    explicit CUrl(const char* text);
    // The protocol and the parts of the other URL; error 0.
    explicit CUrl(TPtr<CUrl> other);
    // A new URL with this one's error code, protocol and parts.
    TPtr<CUrl> Copy();
    CUrl& operator=(const CUrl& other);

    // Parses the text into this URL and returns a handle to it: the URL must be held by one.
    TPtr<CUrl> NewUrl(const char* text);
    // A new URL for the relative one read against this one; neither changes. The relative URL
    // takes this one's protocol, host and port when it has no host, and this one's protocol
    // when its scheme is unknown; "." and ".." steps of its path are worked out. Empty, with
    // errUrl, when the relative URL has no path, or none is left once its steps are worked out.
    TPtr<CUrl> Resolve(TPtr<CUrl> relative);
    // A text that starts with neither a scheme, "/" nor "#" is a path relative to this URL's
    // folder (the path up to its last "/"); any other text is parsed as a URL first.
    TPtr<CUrl> Resolve(const char* relative);

    // Each stores a copy; a null text stores the empty text.
    void Protocol(PROTOCOL protocol) { protocol_ = protocol; }
    void Host(const char* text) { host_ = text ? text : ""; }
    void Port(const char* text) { port_ = text ? text : ""; }
    void Path(const char* text) { path_ = text ? text : ""; }
    void Fragment(const char* text) { fragment_ = text ? text : ""; }
    PROTOCOL Protocol() const { return protocol_; }

    // The URL's text: the scheme ("kiv://" for protocols 2 and 3, "http://" for 4), the host,
    // ":" and the port, "/" and the path, "#" and the fragment, each only when not empty.
    std::string Url() const;
    // "/" and the path, "#" and the fragment, each only when not empty.
    std::string Resource() const;
    std::string Host() const { return host_; }
    std::string Port() const { return port_; }
    std::string Path() const { return path_; }
    std::string Fragment() const { return fragment_; }
    // Buffer forms: false with an empty buffer when the text does not fit.
    bool Url(char* buffer, uint16_t size) const;
    bool Resource(char* buffer, uint16_t size) const;
    bool Host(char* buffer, uint16_t size) const;
    bool Port(char* buffer, uint16_t size) const;
    bool Path(char* buffer, uint16_t size) const;
    bool Fragment(char* buffer, uint16_t size) const;

    // Equal protocols, and parts equal ignoring letter case.
    bool operator==(TPtr<CUrl> other) const;
    bool operator!=(TPtr<CUrl> other) const { return !(*this == other); }

private:
    bool parseUrl(const char* text);
    void copyParts(const CUrl& other);

    PROTOCOL protocol_ = prNone;
    std::string host_;
    std::string port_;
    std::string path_;
    std::string fragment_;
};
