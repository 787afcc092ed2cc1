#pragma once

#include <QByteArray>
#include <QString>

// The store on disk: the SQLite file DATEN.DB with the one table DATEN.

inline const QString kStoreFileName = QStringLiteral("DATEN.DB");
inline const QString kStoreTableName = QStringLiteral("DATEN");

QString StoreFilePath(const QString& directory);

// True when the bytes begin like a table of the old program (a Paradox .DB file).
bool LooksLikeParadoxTable(const QByteArray& header);

// Checks, without changing anything, that the path is a store this program can
// open for reading and writing; raises AppError with a German message naming
// the path otherwise.
void CheckStoreFile(const QString& path);

// Makes a new, empty store in directory (created when missing). An existing
// DATEN.DB is never touched: that raises AppError.
void CreateStore(const QString& directory);
// The same at any path; the folder must exist. Messages name shown_path
// (the store as the user knows it), path unless given, with the reason.
void CreateStoreFile(const QString& path, const QString& shown_path = {});

// The message for a store that is there already and is not overwritten.
QString StoreExistsMessage(const QString& path);

// The statement that makes the table DATEN: eleven text columns and a row id.
QString StoreSchemaSql();
