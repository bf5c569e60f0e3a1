// A minimal shared library for the loader tests.
extern "C" int zeploTestAnswer() {
    return 42;
}
