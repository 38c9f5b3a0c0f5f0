// Linked into every sanitizer-built program that links the engine: the engine and its unit tests
// (CMakeLists.txt). Shared objects loaded at run time (the OpenGL driver that SDL_Quit closes,
// OpenAL's back-ends) must stay mapped until the leak check at exit: a report about memory they
// allocated can only be matched against the suppressions in lsan.supp while their code is still
// there to be named. Unloading them early gains nothing in a test run.
extern "C" int dlclose(void *) { return 0; }
