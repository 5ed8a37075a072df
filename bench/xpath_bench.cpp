// XPath evaluation over generated documents of 10,000 and 100,000 elements, beside libxml2's
// xmlXPathEval on the same documents. Each evaluation compiles its expression again, on both
// sides, as CXPath does on every call. The documents are records, each an element item with
// an id attribute holding one element title with a text:
//   <doc><item id="k0"><title>t0</title></item>...</doc>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/dom/document.h"
#include "base/dom/xpath.h"
#include "bench/ratio.h"

namespace {

// A lookup by attribute, a count of every element, and a comparison of element string values.
constexpr const char* kExpressions[] = {
    "//item[@id='k500']",
    "count(//*)",
    "//item[title='t500']",
};

struct Documents {
    TPtr<CDocument> ours;
    xmlDocPtr theirs = nullptr;
    ~Documents() { xmlFreeDoc(theirs); }
};

// One root, then items of two elements each.
std::unique_ptr<Documents> makeDocuments(int64_t elements) {
    auto made = std::make_unique<Documents>();
    made->ours = new CDocument;
    TPtr<CElement> root = made->ours->CreateElement("doc");
    made->ours->AppendChild(root);
    std::string text = "<doc>";
    for (int64_t n = 0; 1 + 2 * (n + 1) <= elements; ++n) {
        const std::string i = std::to_string(n);
        TPtr<CElement> item = made->ours->CreateElement("item");
        item->SetAttribute("id", ("k" + i).c_str());
        TPtr<CElement> title = made->ours->CreateElement("title");
        title->AppendChild(made->ours->CreateTextNode(("t" + i).c_str()));
        item->AppendChild(title);
        root->AppendChild(item);
        text += "<item id=\"k" + i + "\"><title>t" + i + "</title></item>";
    }
    text += "</doc>";
    made->theirs = xmlReadMemory(text.data(), int(text.size()), "bench.xml", nullptr, 0);
    return made;
}

const Documents& documents(int64_t elements) {
    static std::map<int64_t, std::unique_ptr<Documents>> made;
    auto& slot = made[elements];
    if (!slot) slot = makeDocuments(elements);
    return *slot;
}

void ours(benchmark::State& state) {
    const Documents& docs = documents(state.range(1));
    const char* expression = kExpressions[state.range(0)];
    CXPath xpath;
    for (auto _ : state) {
        TPtr<CXPathItem> value = xpath.Evaluate(docs.ours, expression);
        if (!value) state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(value.Ptr());
    }
    state.SetLabel(expression);
}

void libxml2(benchmark::State& state) {
    const Documents& docs = documents(state.range(1));
    const char* expression = kExpressions[state.range(0)];
    xmlXPathContextPtr context = xmlXPathNewContext(docs.theirs);
    for (auto _ : state) {
        xmlXPathObjectPtr value = xmlXPathEval(BAD_CAST expression, context);
        if (!value) state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(value);
        xmlXPathFreeObject(value);
    }
    xmlXPathFreeContext(context);
    state.SetLabel(expression);
}

}  // namespace

// Each figure of ours beside libxml2's for the same expression and size.
int main(int argc, char** argv) {
    std::vector<bench::Pair> pairs;
    for (int64_t expression = 0; expression < 3; ++expression) {
        for (int64_t elements : {10000, 100000}) {
            benchmark::RegisterBenchmark("ours", ours)
                ->Args({expression, elements})
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("libxml2", libxml2)
                ->Args({expression, elements})
                ->Unit(benchmark::kMicrosecond);
            const std::string args =
                "/" + std::to_string(expression) + "/" + std::to_string(elements);
            pairs.push_back({"ours" + args, "libxml2" + args});
        }
    }
    return bench::RunWithRatios(argc, argv, std::move(pairs));
}
