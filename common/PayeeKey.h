#pragma once

#include <QString>

// A payee's name as a clerk compares two of them: capitals, spaces,
// punctuation and the spelling of umlauts and accents do not count, so
// "Stadtwerke Lüneburg GmbH", "STADTWERKE LUENEBURG G.m.b.H." and
// "Stadtwerke-Lüneburg GmbH" are one payee. Only a-z and 0-9 remain.
QString PayeeKey(const QString& name);

// The same rule as a PostgreSQL function ueberweis_namensschluessel(text) →
// text in schema (empty: the current one), for the server's own checks; it
// gives what PayeeKey gives.
QString PayeeKeySqlFunction(const QString& schema);
