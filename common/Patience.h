#pragma once

// How long the program waits for a device, a server or the print service
// before it asks the user (with "Abbrechen") whether to wait on.
inline constexpr int kPatienceMs = 500;
