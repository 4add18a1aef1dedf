#pragma once

// The administrator's password in front of the configuration editor, kept only as a salted,
// stretched hash ("pbkdf2-sha256$ROUNDS$SALT$KEY", hex): the preferences file never holds the
// password itself, and nothing logs it.

#include <QString>

class AdminPassword {
public:
    // The record of the password the machines are delivered with, so that nothing changes for
    // the operator until an administrator sets another one.
    static constexpr char DeliveredRecord[] =
        "pbkdf2-sha256$20000$6b6573747230772d61646d696e2d3539$"
        "560c7c2548a2475fbd765c54d977f648fe830bcd83f65ecebdb005ae91b31d5d";

    // Rounds of a new record: a guess costs a sixth of a second here, so a stolen record does not
    // give up a short password in seconds.
    static constexpr int Rounds = 600000;

    // A new record for `password` with a fresh random salt.
    static QString makeRecord(const QString &password);
    // True when `typed` is the password of `record`; a record that cannot be read matches nothing.
    static bool matches(const QString &record, const QString &typed);
    // A record made with fewer rounds than new ones get (the delivered record among them): once
    // its password has been typed right, it is replaced by a fresh one.
    static bool needsRenewal(const QString &record);
};
