#pragma once

// The one entry point of the windowed application, looked up with dlsym by the executable.
extern "C" int brindleafAppMain(int argc, char** argv);
