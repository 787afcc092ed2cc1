// Compiled only to make the precompiled headers every target reuses.
