#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A helper program run on what strangers send (invoices): in a process of its
// own, with bounded memory, processor time and wall time, so that no file,
// however made, can crash, hang or take over the program that asked.
struct ChildLimits {
    qint64 memory_bytes = qint64(1) << 30;  // address space
    int cpu_seconds = 20;
    int wall_ms = 20000;
    qint64 most_output = qint64(4) << 20;  // bytes read from its standard output
};

struct ChildOutcome {
    bool started = false;
    bool exited = false;  // ended by itself, exit_code set
    int exit_code = -1;
    int signal = 0;          // the signal that ended it, else 0
    bool timed_out = false;  // stopped after wall_ms
    bool too_much = false;   // stopped after most_output bytes
    QByteArray output;       // its standard output
};

// Where the helper program name lies: in the program folder's module folder
// (lib/<architecture>/ueberweis beside bin, in the build folder as installed).
QString HelperProgramPath(const QString& name);

// Runs program with arguments (no shell), standard input and error from and
// to /dev/null, and waits for it within limits. Never throws.
ChildOutcome RunLimitedChild(const QString& program, const QStringList& arguments,
                             const ChildLimits& limits);
