#!/usr/bin/env python3
"""Adjusts the wrapper that SWIG 4.1 generates to the module's own layout.

- The method table opens with SWIG_PyInstanceMethod_New (defined in the
  interface), as Python-level modules built for the older runtime expect.
- <T>_swiginit raises its TypeError when the object to append is no pointer
  object; the stock runtime releases the null result of the failed append.
- <T>_swigregister releases the class data it replaces; the stock runtime
  drops it with its references held.

Every patch must find its anchor exactly once, so that a different SWIG
release fails the build here instead of producing a different module.
"""
import re
import sys

HANDLE_TYPES = 28


def patch(text, old, new, what):
    count = text.count(old)
    if count != 1:
        sys.exit(f"postprocess: expected one {what}, found {count}")
    return text.replace(old, new)


def main(source, target):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text = patch(
        text,
        "static PyMethodDef SwigMethods[] = {\n",
        "static PyMethodDef SwigMethods[] = {\n"
        '\t { "SWIG_PyInstanceMethod_New", SWIG_PyInstanceMethod_New, METH_O, NULL},\n',
        "method table",
    )
    text = patch(
        text,
        "      Py_DECREF(SwigPyObject_append((PyObject*) sthis, obj[1]));\n",
        "      PyObject *appended = SwigPyObject_append((PyObject*) sthis, obj[1]);\n"
        "      if (!appended)\n"
        "        return NULL;\n"
        "      Py_DECREF(appended);\n",
        "append in SWIG_Python_InitShadowInstance",
    )
    text, count = re.subn(
        r"SWIG_TypeNewClientData\((SWIGTYPE_p_\w+), SWIG_NewClientData\(obj\)\);",
        r"pyozrel_register(\1, obj);", text)
    if count != HANDLE_TYPES:
        sys.exit(f"postprocess: expected {HANDLE_TYPES} registrations, found {count}")
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
