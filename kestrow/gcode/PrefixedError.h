#pragma once

// Errors of the display passes gain the name of each level they pass ("Error in FastDisplay. "
// before "Error in ProcessFile. " ...); stop and quit requests travel on untouched so that the
// command stack still sees what they are.

#include "core/Exceptions.h"

#include <QString>

#include <exception>
#include <new>

namespace PrefixedError {

// Call inside a catch block only.
[[noreturn]] inline void rethrow(const QString &prefix) {
    try {
        throw;
    } catch (const SoftStopException &) {
        throw;
    } catch (const HardStopException &) {
        throw;
    } catch (const QuitApplicationException &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(prefix + e.message());
    } catch (const std::bad_alloc &) {
        throw Exception(prefix + QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        throw Exception(prefix + QString::fromUtf8(e.what()));
    }
}

} // namespace PrefixedError
