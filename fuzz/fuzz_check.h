#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. Failing it aborts, which libFuzzer and the corpus
// replay both report as a finding, with the input that broke it.
inline void fuzzCheck(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}
