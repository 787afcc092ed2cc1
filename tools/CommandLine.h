#pragma once

// What every command of ueberweis-db shares: its description (words,
// options, usage lines), how its words are parsed, and how it speaks.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <vector>

QTextStream& Out();
QTextStream& Err();

// A value option, and what its value is when it is missing.
struct ValueOption {
    QString name;
    QString value_name;
    QString missing;  // "die Nummer der Codepage, etwa 850"
};

// One sub-command: its words, its usage lines in the help, its options,
// and what it does with them.
struct Command {
    QString name;
    QString usage;  // "  ueberweis-db create VERZEICHNIS   legt …\n", as --help shows it
    int least_args = 0;
    int most_args = 0;
    QString wrong_args;  // said when the number of arguments is off
    QStringList flags;
    std::vector<ValueOption> values;
    std::function<int(const QStringList& args, const QCommandLineParser& options)> run;
};

// The whole help: every command's usage lines, in order, and what holds for all.
void PrintUsage(QTextStream& out, const std::vector<Command>& commands);

// A wrong call: what is wrong, and where the whole usage is. Returns 2.
int WrongCall(const QString& what);

// How many single letters must change to turn a into b.
int EditDistance(const QString& a, const QString& b);

// An option as it was written: "--csv", "-x".
QString Written(const QString& name);
QCommandLineOption HelpOption();

// Parses the words after the command's name and runs it. Usage errors
// return 2 with the reason, as the whole program does.
int RunCommand(const Command& command, const QStringList& words);

// The table a command names, else the office's from Ueberw.Ini (saying
// once when its connection is not verified).
QString LocationOrOffice(const QStringList& named);
