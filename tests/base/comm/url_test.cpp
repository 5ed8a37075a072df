/*
 * Checks how CUrl splits text into protocol, host, port, path and fragment, composes it again, and
 * resolves one URL against another. Most tests walk a table, build new URLs for each row and
 * compare them with literal results. A failed parse leaves errUrl on the URL that was parsed,
 * while a failed Resolve() returns null and leaves errUrl on the base. ResolveCase serves two
 * tests, the second of which also parses each result again to see that its text stands for the
 * same URL.
 */
#include "base/comm/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The composed text may differ from the input: the scheme comes back in lower case, and a scheme
// that CUrl doesn't know is left out. Parts are checked on failing rows too, since a failed parse
// can still leave a protocol or host behind.
struct ParseCase {
    const char* text;
    PROTOCOL protocol;
    const char* host;
    const char* port;
    const char* path;
    const char* fragment;
    uint32_t error;
    const char* composed;
};

TEST(Url, ParsesAndComposes) {
    // Without a scheme, the text before the first slash is the host, so "docs/a" has host docs and
    // path a, while a leading slash means no host. The first # after some path starts the fragment
    // and later ones belong to it; a # right at the start of the path stays in the path. A URL
    // without a path is an error, but with a closing slash the host is kept.
    const ParseCase cases[] = {
        {"kiv://server:8080/docs/index.html#top", prKivHost, "server", "8080", "docs/index.html",
         "top", 0, "kiv://server:8080/docs/index.html#top"},
        {"KIV://server/x", prKivHost, "server", "", "x", "", 0, "kiv://server/x"},
        {"kiv:///docs/a", prKiv, "", "", "docs/a", "", 0, "kiv:///docs/a"},
        {"/docs/a", prOther, "", "", "docs/a", "", 0, "/docs/a"},
        {"docs/a", prOther, "docs", "", "a", "", 0, "docs/a"},
        {"kiv://server:81/x", prKivHost, "server", "81", "x", "", 0, "kiv://server:81/x"},
        {"http://host/path", prHttp, "host", "", "path", "", 0, "http://host/path"},
        {"Http://host:8000/a/b#f", prHttp, "host", "8000", "a/b", "f", 0, "http://host:8000/a/b#f"},
        {"ftp://host/x", prOther, "host", "", "x", "", 0, "host/x"},
        {"docs/a#b#c", prOther, "docs", "", "a", "b#c", 0, "docs/a#b#c"},
        {"/#top", prOther, "", "", "#top", "", 0, "/#top"},
        {"page", prOther, "", "", "", "", errUrl, ""},
        {"kiv://server", prKiv, "", "", "", "", errUrl, "kiv://"},
        {"kiv://server/", prKivHost, "server", "", "", "", errUrl, "kiv://server"},
        {"", prOther, "", "", "", "", errUrl, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        TPtr<CUrl> url(new CUrl(c.text));
        EXPECT_EQ(url->Protocol(), c.protocol);
        EXPECT_EQ(url->Host(), c.host);
        EXPECT_EQ(url->Port(), c.port);
        EXPECT_EQ(url->Path(), c.path);
        EXPECT_EQ(url->Fragment(), c.fragment);
        EXPECT_EQ(url->Error(), c.error);
        EXPECT_EQ(url->Url(), c.composed);
    }
}

TEST(Url, RefusesOverlongTextAndHost) {
    TPtr<CUrl> url(new CUrl("kiv://server/x"));
    // The URL held a good host before this call. The refused text is 1113 characters long, and
    // afterwards only the protocol is left, with nothing of the old host or path.
    url->NewUrl(("kiv://server/" + std::string(1100, 'a')).c_str());
    EXPECT_EQ(url->Error(), errUrl);
    EXPECT_EQ(url->Url(), "kiv://");
    // A host may have up to 511 characters: 512 fail here and 511 pass below.
    TPtr<CUrl> host(new CUrl((std::string(512, 'h') + "/x").c_str()));
    EXPECT_EQ(host->Error(), errUrl);
    EXPECT_EQ(host->Path(), "");
    TPtr<CUrl> fits(new CUrl((std::string(511, 'h') + "/x").c_str()));
    EXPECT_EQ(fits->Error(), 0u);
    // The code tells about the last parse alone.
    url->NewUrl("kiv://s/y");
    EXPECT_EQ(url->Error(), 0u);
    EXPECT_EQ(url->Url(), "kiv://s/y");
}

struct ResolveCase {
    const char* base;
    const char* relative;
    const char* resolved;  // null: no result
};

TEST(Url, ResolvesWithoutChangingEitherUrl) {
    // A relative path replaces what follows the base's last slash, then dot steps are taken:
    // ../img/a.gif from docs/sub/index.html becomes docs/img/a.gif. Steps above the root are
    // dropped. The result keeps the base's protocol even if the relative URL names another, and
    // the base's host if the relative one has none. A relative text with no path of its own gives
    // no result.
    const ResolveCase cases[] = {
        {"kiv://server:81/docs/index.html", "/img/a.gif", "kiv://server:81/img/a.gif"},
        {"kiv://server:81/docs/index.html", "img/a.gif", "kiv://server:81/docs/img/a.gif"},
        {"kiv://server/docs/sub/index.html", "../img/a.gif#x", "kiv://server/docs/img/a.gif#x"},
        {"kiv://server/docs/index.html", "./a/../b", "kiv://server/docs/b"},
        {"kiv://server/docs/index.html", "../../../a", "kiv://server/a"},
        {"kiv://server/index.html", "sub/", "kiv://server/sub/"},
        {"http://host/a/b", "c", "http://host/a/c"},
        {"kiv://server/docs/index.html", "kiv://other/x", "kiv://other/x"},
        {"kiv://server/docs/index.html", "ftp://other/x", "kiv://other/x"},
        {"http://host/a", "kiv:///p", "http://host/p"},
        {"kiv://server/docs/index.html", "kiv://other/", nullptr},
        {"kiv://server/docs/index.html", "#top", nullptr},
        {"kiv://server/docs/index.html", "", nullptr},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        TPtr<CUrl> base(new CUrl(c.base));
        TPtr<CUrl> relative(new CUrl(c.relative));
        // Kept for the check at the end of the loop that resolving leaves the relative URL as it
        // was.
        const std::string relativeBefore = relative->Url();
        TPtr<CUrl> byText = base->Resolve(c.relative);
        if (!c.resolved) {
            EXPECT_FALSE(byText);
            EXPECT_EQ(base->Error(), errUrl);
            continue;
        }
        ASSERT_TRUE(byText);
        EXPECT_EQ(base->Error(), 0u);
        EXPECT_EQ(byText->Url(), c.resolved);
        EXPECT_EQ(base->Url(), c.base);
        // Only these forms mean the same as text and as a parsed URL. Parsing "img/a.gif" alone
        // would take img for the host, so resolving that object is a different question.
        if (c.relative[0] == '/' || std::string(c.relative).find("://") != std::string::npos) {
            TPtr<CUrl> byUrl = base->Resolve(relative);
            ASSERT_TRUE(byUrl);
            // The result is a new object, so changing it later can't change the relative URL
            // passed in.
            EXPECT_NE(byUrl.Ptr(), relative.Ptr());
            EXPECT_EQ(byUrl->Url(), c.resolved);
            EXPECT_EQ(relative->Url(), relativeBefore);
        }
    }
}

// A resolved URL names a path, and its text parses back to the same URL; when the relative URL's
// dot steps leave no path there is no URL, and the base holds the error.
void ExpectWholeOrNone(const std::string& base, const std::string& relative) {
    SCOPED_TRACE(base + " + " + relative);
    TPtr<CUrl> from(new CUrl(base.c_str()));
    TPtr<CUrl> resolved = from->Resolve(relative.c_str());
    if (!resolved) {
        EXPECT_EQ(from->Error(), errUrl);
        return;
    }
    // A URL text without a path fails to parse, so an empty path here could never survive the
    // round trip below.
    EXPECT_NE(resolved->Path(), "");
    TPtr<CUrl> back(new CUrl(resolved->Url().c_str()));
    EXPECT_EQ(back->Error(), 0u);
    // This comparison ignores letter case, so it shows that the parts match but not their exact
    // spelling.
    EXPECT_TRUE(*back == resolved) << resolved->Url();
}

TEST(Url, ResolvingToTheRootFolderGivesNoUrl) {
    std::ifstream pair(TL_TEST_DATA "/url/resolve-dot.txt");
    std::string pairBase;
    std::string pairRelative;
    // The file holds the base on its first line and the relative URL on its second; if either is
    // absent the test stops here.
    ASSERT_TRUE(std::getline(pair, pairBase) && std::getline(pair, pairRelative));
    ExpectWholeOrNone(pairBase, pairRelative);

    // What counts is whether a folder is left. From path a the folder is the root, so "./" leaves
    // nothing and there is no URL; from d/a the same step leaves "d/". A step up from d/a reaches
    // the root again, and only a name after it, as in "../x", gives a path. A full URL whose path
    // is just a dot step fails the same way.
    const ResolveCase cases[] = {
        {"kiv://h/a", "./", nullptr},        {"kiv://h/a", ".", nullptr},
        {"kiv://h/a", "../", nullptr},       {"kiv://h/a", "..", nullptr},
        {"kiv://h/a", "./x", "kiv://h/x"},   {"kiv://h/a", "kiv://h/./", nullptr},
        {"kiv://h/d/a", "./", "kiv://h/d/"}, {"kiv://h/d/a", ".", "kiv://h/d/"},
        {"kiv://h/d/a", "..", nullptr},      {"kiv://h/d/a", "../x", "kiv://h/x"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.relative);
        TPtr<CUrl> base(new CUrl(c.base));
        TPtr<CUrl> resolved = base->Resolve(c.relative);
        // A null result is turned into "(none)", so a mismatch prints readable text instead of
        // using a null pointer.
        EXPECT_EQ(resolved ? resolved->Url() : "(none)", c.resolved ? c.resolved : "(none)");
        ExpectWholeOrNone(c.base, c.relative);
    }
}

TEST(Url, CopiesCompareAndBufferForms) {
    TPtr<CUrl> a(new CUrl("kiv://Server:81/Docs/a#Top"));
    TPtr<CUrl> b(new CUrl("kiv://server:81/docs/A#top"));
    // Host, path and fragment differ only in letter case here and still compare equal; a different
    // port does not.
    EXPECT_TRUE(*a == b);
    b->Port("82");
    EXPECT_TRUE(*a != b);
    TPtr<CUrl> bad(new CUrl("page"));
    TPtr<CUrl> copy = bad->Copy();
    EXPECT_EQ(copy->Error(), errUrl);
    // Unlike Copy(), which carries the error code along, building from another URL starts with
    // code 0.
    TPtr<CUrl> made(new CUrl(bad));
    EXPECT_EQ(made->Error(), 0u);
    *made = *a;
    EXPECT_TRUE(*made == a);
    EXPECT_EQ(TPtr<CUrl>(new CUrl())->Url(), "");

    // Eight bytes hold "Server" and its zero but not the whole URL or the resource. A text that
    // doesn't fit gives false and an empty buffer, never a cut-off text.
    char buffer[8];
    EXPECT_TRUE(a->Host(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Server");
    EXPECT_FALSE(a->Url(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(a->Resource(buffer, sizeof buffer) == false);
    char wide[64];
    EXPECT_TRUE(a->Resource(wide, sizeof wide));
    // The resource is the path and fragment behind a slash, without protocol, host or port.
    EXPECT_STREQ(wide, "/Docs/a#Top");
    // Null clears the host alone; the port stays and is still composed.
    a->Host(nullptr);
    EXPECT_EQ(a->Url(), "kiv://:81/Docs/a#Top");
}

}  // namespace
