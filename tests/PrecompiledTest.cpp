// Compiled only to make the precompiled headers the tests and benchmarks reuse.
