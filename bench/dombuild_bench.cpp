// A document of 10,000 elements built by a script through the DOM modules and queried through
// the XPath modules (a count as a real, one element by its id, every element), beside Python 3
// doing the same with xml.etree.ElementTree in the same run. Python times itself with its own
// CPU clock, so that starting it is not counted; ours is the CPU time of the run. Each side
// builds the document it queries.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/ratio.h"
#include "bench/scriptbench.h"

namespace {

const char* const kZintraSource =
    "module Bench\n"
    "glb doc : CDocument\n"
    "glb found%\n"
    "proc build?\n"
    "  doc := CDocument()\n"
    "  var root : CElement := doc.CreateElement('list')\n"
    "  var item : CElement := root\n"
    "  var added : CNode := doc.AppendChild(root)\n"
    "  var i# := 0\n"
    "  var k# := 0\n"
    "  while i < 10000 do\n"
    "    item := doc.CreateElement('item')\n"
    "    item.SetAttribute('id', 'i' + i)\n"
    "    item.SetAttribute('k', '' + k)\n"
    "    added := root.AppendChild(item)\n"
    "    i := i + 1\n"
    "    k := k + 1\n"
    "    if k = 10 then k := 0 endif\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc query?\n"
    "  var x : CXPath := CXPath()\n"
    "  var counted : CXPathItem := x.Evaluate(doc, \"count(//item[@k='5'])\")\n"
    "  var one : CNode := x.SelectSingleNode(doc, \"//item[@id='i9999']\", false)\n"
    "  var all : CNodeList := x.SelectNodes(doc, '/list/item')\n"
    "  found := counted.Number\n"
    "  return found = 1000.0\n"
    "endproc\n"
    "endmodule\n";

aScriptBench& zintra() {
    static aScriptBench z(kZintraSource);
    return z;
}

void ZintraBuild(benchmark::State& state) { zintra().Run(state, "build"); }

// The queries run over a document built for them first, untimed.
void ZintraQuery(benchmark::State& state) { zintra().Run(state, "query", "build"); }

// Prints the CPU seconds of the build, then of the queries.
const char* const kPython =
    "python3 -c 'import time, xml.etree.ElementTree as ET\n"
    "t = time.process_time()\n"
    "root = ET.Element(\"list\")\n"
    "for i in range(10000):\n"
    "    e = ET.SubElement(root, \"item\")\n"
    "    e.set(\"id\", \"i%d\" % i)\n"
    "    e.set(\"k\", str(i % 10))\n"
    "b = time.process_time()\n"
    "n = float(len(root.findall(\".//item[@k=\\\"5\\\"]\")))\n"
    "one = root.find(\".//item[@id=\\\"i9999\\\"]\")\n"
    "every = root.findall(\"./item\")\n"
    "q = time.process_time()\n"
    "print(b - t, q - b)'";

// The seconds of CPU time Python reports for the build and the queries.
bool pythonSeconds(double& build, double& query) {
    FILE* pipe = popen(kPython, "r");
    if (!pipe) return false;
    const bool read = std::fscanf(pipe, "%lf %lf", &build, &query) == 2;
    pclose(pipe);
    return read;
}

void Python(benchmark::State& state, bool queries) {
    for (auto _ : state) {
        double build = 0;
        double query = 0;
        if (!pythonSeconds(build, query)) {
            state.SkipWithError("python3 not found");
            break;
        }
        state.SetIterationTime(queries ? query : build);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ZintraBuild", ZintraBuild)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("ZintraQuery", ZintraQuery)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("PythonBuild", Python, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("PythonQuery", Python, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    // Ours in CPU time, Python's in the CPU time it reports.
    return bench::RunWithRatios(
        argc, argv,
        {{"ZintraBuild/iterations:5", "PythonBuild/iterations:3/manual_time"},
         {"ZintraQuery/iterations:5", "PythonQuery/iterations:3/manual_time"}});
}
