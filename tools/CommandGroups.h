#pragma once

// The commands of ueberweis-db by what they are about, each group in a file
// of its own; AllCommands lists them in the order the help shows them.

#include <vector>

#include "CommandLine.h"

std::vector<Command> TableCommands();    // create, demo, import, copy, einrichten
std::vector<Command> ReleaseCommands();  // rolle, freigeben
std::vector<Command> JournalCommands();  // protokoll, kontoauszug
std::vector<Command> InvoiceCommands();  // rechnung-lesen, girocode-lesen
std::vector<Command> OutputCommands();   // sepa, girocode, justierseite

std::vector<Command> AllCommands();
