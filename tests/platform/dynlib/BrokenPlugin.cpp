// A library that imports a function nothing provides: loading it must fail at once.
extern "C" int zeploFunctionNobodyDefines();

extern "C" int zeploTestAnswer() {
    return zeploFunctionNobodyDefines();
}
