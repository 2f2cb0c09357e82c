// The binding of cells._cells: the adapter's Board for Python, with numpy arrays for the
// degrees and the census. The names and checks that users see are in __init__.py; the
// engine is stepped with the interpreter's lock released.
#include <algorithm>
#include <cstdint>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "python/cells/_engine.h"

namespace py = pybind11;
using cells::Board;
using cells::Game;

namespace {

using Floats = py::array_t<float, py::array::c_style>;

// Width comes before height, so a numpy index reads [x, y] and, in C order, y runs fastest. The
// third axis appears only where a cell holds more than one degree; a board with one stays
// two-dimensional.
std::vector<py::ssize_t> degreeShape(const Board& b) {
  if (b.degreesPerCell() == 1) return {b.width(), b.height()};
  return {b.width(), b.height(), b.degreesPerCell()};
}

// The steps of a part of a long step or run, 2^22 cells' worth: a few milliseconds
// between two looks for Ctrl-C (2048 steps of a 64 x 32 board).
std::int64_t partOf(const Board& b) {
  // The first factor is widened to 64 bits so that the whole product is computed there. The
  // product must not be 0, since the next line divides by it.
  const std::int64_t cells = static_cast<std::int64_t>(b.width()) * b.height() * b.degreesPerCell();
  // A board of more than 2^22 degrees would give a quotient of 0, and the loops in step and run
  // would then never advance; the floor of 1 makes them go step by step.
  return std::max<std::int64_t>(1, (std::int64_t{1} << 22) / cells);
}

}  // namespace

// Whatever touches a Python object (allocating an array, taking its data pointer, building a
// tuple, looking for signals) is done with the interpreter's lock held. The engine calls get plain
// pointers and C++ values, so they can run without it.
PYBIND11_MODULE(_cells, m) {
  m.doc() = "The engine of hazocell and vekcell; use the package cells.";
  // With ValueError as its base, Python code that catches ValueError catches this too, along with
  // the std::invalid_argument of the shape checks, which pybind11 translates to ValueError.
  py::register_exception<cells::Unsupported>(m, "Unsupported", PyExc_ValueError);

  py::enum_<Game>(m, "Game").value("hazo", Game::hazo).value("vek", Game::vek);

  py::class_<cells::Loaded>(m, "Loaded")
      .def_readonly("code", &cells::Loaded::code)
      .def_readonly("messages", &cells::Loaded::messages);

  py::class_<Board>(m, "Board")
      .def(py::init<Game, int, int, const std::vector<double>&, double, bool>(), py::arg("game"), py::arg("width"),
           py::arg("height"), py::arg("rule"), py::arg("live"), py::arg("cyclic"))
      .def_property_readonly("name", &Board::name)
      .def_property_readonly("width", &Board::width)
      .def_property_readonly("height", &Board::height)
      .def_property_readonly("degrees_per_cell", &Board::degreesPerCell)
      .def_property_readonly("census_columns", &Board::censusColumns)
      .def_property_readonly("summary_header", &Board::summaryHeader)
      .def_property("cyclic", &Board::cyclic, &Board::setCyclic)
      .def_property_readonly("generation", &Board::generation)
      .def("get_degrees",
           [](Board& b) {
             Floats out(degreeShape(b));
             float* data = out.mutable_data();
             // The array is made and its pointer taken before the lock is let go. getDegrees may
             // wait for another thread's call on the engine, and the interpreter goes on
             // meanwhile.
             py::gil_scoped_release release;
             b.getDegrees(data);
             return out;
           })
      // The array is checked by the caller: float32, C order, the board's shape.
      .def("set_degrees",
           [](Board& b, const Floats& in) {
             // Only the number of degrees is compared here, not the shape. It has to match because
             // setDegrees copies a whole board from the bare pointer and is given no length.
             if (in.size() != static_cast<py::ssize_t>(b.width()) * b.height() * b.degreesPerCell())
               throw py::value_error("degrees: not the board's size");
             const float* data = in.data();
             py::gil_scoped_release release;
             b.setDegrees(data);
           })
      .def("fill_random", &Board::fillRandom, py::call_guard<py::gil_scoped_release>())
      .def("load", &Board::load, py::call_guard<py::gil_scoped_release>())
      // Long runs go in parts, with Ctrl-C (KeyboardInterrupt) looked for between them.
      .def("step",
           [](Board& b, std::int64_t n) {
             // Each part is a complete call of the engine, so an interrupt leaves the board at the
             // end of a part, with generation counting the steps made. Another thread's call may
             // also come in between two parts.
             for (std::int64_t done = 0; done < n;) {
               const std::int64_t part = std::min(n - done, partOf(b));
               {
                 // The inner block ends the release before PyErr_CheckSignals, which needs the
                 // lock back.
                 py::gil_scoped_release release;
                 b.step(part);
               }
               done += part;
               // After the last part there is no look for Ctrl-C: the work is done, and the signal
               // is left for the interpreter to handle.
               if (done < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
             }
           })
      .def("run",
           [](Board& b, std::int64_t n) {
             // All rows are allocated before the first step, one for each generation and one
             // column for each counter.
             py::array_t<std::int32_t> rows({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(b.censusWidth())});
             std::int32_t* data = rows.mutable_data();
             for (std::int64_t done = 0; done < n;) {
               const std::int64_t part = std::min(n - done, partOf(b));
               {
                 py::gil_scoped_release release;
                 // A part writes its rows where the last one ended: with four counters a row, the
                 // part that begins at step 2048 starts at element 8192.
                 b.run(part, data + done * b.censusWidth());
               }
               done += part;
               // An interrupt here throws away the rows gathered so far, but the board keeps the
               // steps it has made.
               if (done < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
             }
             return rows;
           })
      .def("census", &Board::census, py::call_guard<py::gil_scoped_release>())
      .def("summary", &Board::summary, py::call_guard<py::gil_scoped_release>())
      .def("dump", &Board::dump, py::call_guard<py::gil_scoped_release>())
      .def(
          "save",
          [](Board& b, const std::string& path) {
            std::string note;
            std::string why;
            {
              // The strings are declared outside this block so that they outlive it; the tuple
              // below is a Python object and is built once the lock is back.
              py::gil_scoped_release release;
              why = b.save(path, note);
            }
            return py::make_tuple(why, note);
          })
      .def("record", &Board::record, py::call_guard<py::gil_scoped_release>())
      .def("plot", &Board::plot, py::call_guard<py::gil_scoped_release>())
      .def_static("seed_rows", &Board::seedRows, py::arg("game"), py::arg("width"), py::arg("height"), py::arg("rule"),
                  py::arg("live"), py::arg("seeds"), py::arg("generations"), py::arg("pct"), py::arg("pct1"),
                  py::arg("cyclic"), py::call_guard<py::gil_scoped_release>());
}
