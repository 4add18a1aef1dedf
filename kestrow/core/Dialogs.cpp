#include "core/Dialogs.h"

#include "core/QtDialogs.h"

namespace {
std::unique_ptr<Dialogs> &slot()
{
    static std::unique_ptr<Dialogs> current;
    return current;
}
} // namespace

Dialogs &Dialogs::instance()
{
    auto &current = slot();
    if (!current)
        current = std::make_unique<QtDialogs>();
    return *current;
}

std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    auto previous = std::move(slot());
    slot() = std::move(dialogs);
    return previous;
}
