#pragma once

// The release by a second person on a table on the server, enforced by the
// server itself: roles, column privileges, triggers and one SECURITY DEFINER
// function, switched on and off by the table's owner.

#include <QString>
#include <QStringList>

#include "ReleaseState.h"
#include "ReleasedFields.h"

// Switches the release on (roles, columns, privileges, triggers, the
// function) or off (the triggers go, the columns and roles stay), each noted
// in the journal with who and when. Run by the table's owner.
void SwitchServerRelease(const QString& uri, bool on);

// Grants login the group role named by its word: "erfassen", "freigeben" or
// "ausgeben". Raises with the words allowed for any other.
void GrantServerRole(const QString& uri, const QString& login, const QString& word);
