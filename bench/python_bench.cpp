// The Python module's cost against the library's (library_bench.cpp), in one
// run: Debian's python3 embedded in the benchmark (pybind11/embed), the
// module korvel imported from the build tree as a script would, and the
// calls timed as Python makes them: station.heights on a datetime64 array of
// a million minutes (the conversion of the times included), and
// station.height(t) in a Python loop of 10 000 calls (the loop's own cost
// included), against BM_LibraryMillionHeights and BM_LibraryOneHeight.
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

namespace py = pybind11;

namespace {

py::module_& korvel_module() {
  static py::scoped_interpreter* interpreter = new py::scoped_interpreter();
  static py::module_* module = [] {
    py::module_::import("sys").attr("path").attr("insert")(0, KORVEL_PYTHON_PATH);
    return new py::module_(py::module_::import("korvel"));
  }();
  (void)interpreter;
  return *module;
}

void BM_PythonMillionHeights(benchmark::State& state) {
  py::module_& korvel = korvel_module();
  py::object station = korvel.attr("station")("#ticon/aasiaat-aas-grl-gloss");
  py::module_ np = py::module_::import("numpy");
  py::object times = np.attr("datetime64")("2027-01-01T00:00") +
                     np.attr("arange")(1000000).attr("astype")("timedelta64[m]");
  py::object heights = station.attr("heights");
  for (auto _ : state) {
    py::object out = heights(times);
    benchmark::DoNotOptimize(out.ptr());
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PythonMillionHeights)->Unit(benchmark::kMillisecond);

// One iteration is 10 000 calls of a Python loop; the time shown is per call.
void BM_PythonOneHeight(benchmark::State& state) {
  py::module_& korvel = korvel_module();
  py::dict scope;
  scope["station"] = korvel.attr("station")("#ticon/aasiaat-aas-grl-gloss");
  py::exec(R"(
def calls(n):
    h = station.height
    t = 1798761600.0
    for _ in range(n):
        h(t)
        t += 1.0
)", scope);
  py::object calls = scope["calls"];
  constexpr int kCalls = 10000;
  for (auto _ : state) calls(kCalls);
  state.SetItemsProcessed(state.iterations() * kCalls);
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCalls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PythonOneHeight);

}  // namespace
