// How the library's errors reach Python: a bad file or input as
// lindrak.InputError (with file and line), a bad argument as ValueError, an
// interrupt between sources as the exception its signal handler raised.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

// A Python exception raised while the library ran, kept until the library
// has unwound back to the binding.
struct PythonErrorPending {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
};

// Takes the error that is set (the GIL held) into a PythonErrorPending.
PythonErrorPending take_python_error();

// Registers the translation of Error and PythonErrorPending.
void register_error_translation(pybind11::module_& m);
