#include "python/errors.h"

#include "util/error.h"

namespace py = pybind11;

PythonErrorPending take_python_error() {
  PythonErrorPending e;
  PyErr_Fetch(&e.type, &e.value, &e.traceback);
  return e;
}

namespace {

py::object none_or(const std::string& text) {
  return text.empty() ? py::none() : py::object(py::str(text));
}

void raise_in_python(const Error& e) {
  if (e.status == Error::bad_command_line) {
    PyErr_SetString(PyExc_ValueError, e.message().c_str());
    return;
  }
  const py::object input_error = py::module_::import("lindrak").attr("InputError");
  const py::object line = e.line > 0 ? py::object(py::int_(e.line)) : py::object(py::none());
  const py::object exception = input_error(e.message(), none_or(e.file), line, e.what);
  PyErr_SetObject(input_error.ptr(), exception.ptr());
}

}  // namespace

void register_error_translation(py::module_& m) {
  (void)m;
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Error& e) {
      raise_in_python(e);
    } catch (const PythonErrorPending& e) {
      PyErr_Restore(e.type, e.value, e.traceback);
    }
  });
}
