#pragma once

#include <QDate>

// True when the euro area's payment system (TARGET2) settles on date: not
// on Saturdays and Sundays, New Year's Day, Good Friday, Easter Monday,
// 1 May, 25 and 26 December.
bool IsBankWorkingDay(QDate date);

// date when it is a bank working day, else the next one after it.
QDate BankWorkingDayFrom(QDate date);

// The count-th bank working day after day (day itself when count is 0).
QDate BankWorkingDaysAfter(QDate day, int count);
