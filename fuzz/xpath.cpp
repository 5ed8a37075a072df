// XPath expressions over a fixed document: parsed, evaluated as a value, as a node set and as a
// single node that the path may create.
#include "base/dom/document.h"
#include "base/dom/xpath.h"
#include "base/dom/xpathvalue.h"
#include "fuzz/fuzzing.h"

namespace {

// Loads a fixed document anew for each input and passes the input as a path to one CXPath object,
// which parses it and evaluates it in three ways. The results are not checked, and the document is
// saved last, with whatever the path added to it.
constexpr const char* kDocument =
    "<library xmlns:x='urn:x'><shelf id='s1' n='1'><book year='2001' x:lang='en'>"
    "<title>Alpha</title><price>12.5</price></book><book year='1999'><title>Beta</title>"
    "<price>7</price><!-- note --><?pi data?></book></shelf><shelf id='s2' n='2'>"
    "<book year='2020'><title>Gamma &amp; Delta</title><price>NaN</price></book></shelf>"
    "<empty/></library>";

TPtr<CDocument> fixedDocument() {
    TPtr<CDocument> document = new CDocument;
    const std::string text = kDocument;
    if (!document->LoadEx(tlfuzz::BlockOf(reinterpret_cast<const uint8_t*>(text.data()),
                                          text.size())))
        tlfuzz::Broken("the fixed document loads");
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = tlfuzz::CTextOf(data, size);
    // Not shared between inputs: nodes created by one path would change what the next one finds.
    TPtr<CDocument> document = fixedDocument();
    TPtr<CXPath> xpath = new CXPath;
    xpath->Parse(path.c_str());
    xpath->Evaluate(TPtr<CNode>(document.Ptr()), path.c_str());
    // Starts at the library element, while the calls around it start at the document node above
    // it.
    xpath->SelectNodes(TPtr<CNode>(document->DocumentElement().Ptr()), path.c_str());
    xpath->SelectSingleNode(TPtr<CNode>(document.Ptr()), path.c_str(), true);
    TPtr<CBlock> out = new CBlock;
    document->SaveEx(out);
    return 0;
}
