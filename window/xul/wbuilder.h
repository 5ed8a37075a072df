// CWBuilder: fills a box with content generated from data. A box may hold a "xul:template"
// child; the box's "datasource" names where the data comes from and its "querytype" what one
// datum is; the template's "expr" selects (an XPath, a line number or a file mask) and its
// "tpath" is a topic path. For every datum the template's first widget child (at the first
// datum only) and every widget of the pattern that carries "uri" (at every datum) are copied
// into the box, each attribute value that begins with "?" evaluated against the datum: a
// manifest field of a topic (TOPIC), an XPath from an XML node (XML), the substrings of a
// regular expression on a line (REGX, VALUE), or a field of a delimited line (RECORD); "?$name"
// is a system variable's text. Copies are widgets marked generated, which the next build of the
// box removes first.
//
//   datasource   data                                  querytype   one datum
//   "" or BOOK:x topics of a book (x: a book file)      TOPIC       a topic of the topic list
//   FILE:name    the lines of a file                    XML         a node "expr" selects
//   DIR:folder   one file record per entry ("expr"      REGX/VALUE  a line
//                is the mask)                           RECORD      a line
//   XUL          the form's own document                SQL, none   nothing
//   URL, GLB     nothing
//
// The prefix is matched in any case and the name is kept as written. Names are found along the
// current topic's book folder, the book path and the program's folder.
//
// A source that is not there (a file or folder not found, a folder name that names a file) is
// no data: the build goes well and the box loses its generated widgets, which would show data
// that is gone. Otherwise a build is all or nothing: a failure (an unknown datasource, a topic
// value without a manifest, a file or folder that cannot be read, a body that is no XML or
// HTML, a pattern that does not compile) is logged, kept as the builder's error code and
// failure text, and leaves the box as it was. A build that goes well replaces the generated
// widgets of the last build (closed when open) by the new ones (opened when the box is open).
// A builder serves one build.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/book/book.h"
#include "base/book/findlist.h"
#include "base/book/manifest.h"
#include "base/core/regx.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "window/topics/topic.h"
#include "window/xul/wbox.h"
#include "window/xul/xulcodes.h"

// The failures a build reports.
constexpr uint32_t errBuildDataSource = 4030;  // a "datasource" of no known kind
constexpr uint32_t errBuildManifest = 4031;    // a TOPIC value without a current manifest
constexpr uint32_t errBuildRead = 4032;        // a file or folder that cannot be read
constexpr uint32_t errBuildMarkup = 4033;      // a body that neither XML nor HTML loading takes
constexpr uint32_t errBuildPattern = 4034;     // an expression, path or pattern that fails

class CWBuilder : public CAtom {
    TL_TYPE(WBuilder, CAtom)
public:
    // The kinds of "datasource".
    enum ESource : int32_t {
        srcNone = 0,
        srcBook = 1,
        srcFile = 2,
        srcDir = 3,
        srcURL = 4,
        srcXUL = 5,
        srcGLB = 6
    };
    // The kinds of "querytype".
    enum EQuery : int32_t {
        qryNone = 0,
        qryTopic = 1,
        qryXML = 2,
        qrySQL = 3,
        qryRegX = 4,
        qryRecord = 5
    };

    CWBuilder();
    // Closes a book the builder opened.
    ~CWBuilder() override;

    // Regenerates the box's content; false, with the box as it was, on a failure.
    bool Build(CWindow* window, CWBox* box);
    // The text of the failure reported; empty after a build that went well.
    const std::string& Failure() const { return failure_; }

    static EQuery getQueryType(const std::string& text);

private:
    // The template the box holds; null without one.
    static CWidget* templateOf(CWBox* box);
    bool getDataSource(CWBox* box);
    // Copies the widget children of the template node into the parent (the box's new content
    // when it is null).
    bool build(CNode* from, CNode* to, std::vector<TPtr<CElement>>& made);
    bool copyAttrs(CElement* from, CElement* to);
    void addUpdateAttrs(CElement* to);
    // The attribute value for the current datum; false on a failure.
    bool eval(const char* value, std::string& result);
    bool evalTopic(const std::string& rest, std::string& result);
    void evalXML(const std::string& rest, std::string& result);
    bool evalRegX(const std::string& rest, std::string& result);
    void evalRecord(const std::string& rest, std::string& result);
    // Replaces the box's generated widgets by the new ones.
    void apply(CWBox* box, std::vector<TPtr<CElement>>& made);
    // Records a failure; answers false so that the walk stops.
    bool fail(uint32_t code, const std::string& text);
    // A source that is not there: logged, and no data, which is no failure. Answers false so
    // that the walk stops.
    bool noData(const char* kind);

    // The data walkers: each answers whether it has a datum (or what was asked); a walk ends at
    // the first false, with failed_ telling a failure from the end of the data.
    bool getData();
    bool getManifest();
    bool getNode();
    bool getLine();
    bool getNodeList();
    bool getDocument();
    // The preferences document, once.
    bool getResource();
    // The source is "/preferences".
    bool namesPreferences() const;
    bool getBody();
    bool getTopic();
    bool getTopicList();
    bool getBook();
    bool getFile();
    bool getDir();
    bool getFileName();

    CWindow* window_ = nullptr;
    ESource sourceType_ = srcNone;
    EQuery queryType_ = qryNone;
    bool generated_ = false;
    std::string expr_;
    std::string tpath_;
    std::optional<std::string> source_;
    std::string fileName_;
    bool fileNameDone_ = false;
    bool fileNameFound_ = false;
    bool fileDone_ = false;
    bool dirDone_ = false;
    bool topicsDone_ = false;
    bool bookDone_ = false;
    bool documentDone_ = false;
    bool fixedLine_ = false;
    bool ownsBook_ = false;
    bool failed_ = false;
    std::string failure_;
    TPtr<CStrList> lines_;
    TPtr<CDocument> document_;
    TPtr<CNodeList> nodes_;
    TPtr<CNode> node_;
    uint32_t nodeIndex_ = 0;
    std::optional<std::string> line_;
    int32_t lineIndex_ = 1;
    TPtr<CManifest> manifest_;
    TPtr<CTopic> topic_;
    TPtr<CFindList> topics_;
    int32_t topicIndex_ = 1;
    TPtr<CBook> book_;
    // The patterns compiled so far: every datum evaluates the same few.
    std::unordered_map<std::string, TPtr<CRegX>> patterns_;
};
