/*
 * Answers registry lookups with nothing found: one shared object returns false for every key and
 * value.
 */
#include "platform/Registry.h"

IRegistry::~IRegistry() = default;

namespace {

class TNoRegistry final : public IRegistry
{
public:
    bool ReadString(const QString &, const QString &, QString &) override { return false; }
};

} // namespace

IRegistry &LocalMachineRegistry()
{
    static TNoRegistry registry;
    return registry;
}
