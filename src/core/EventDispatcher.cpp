#include "src/core/EventDispatcher.h"

namespace util::evt {

const std::shared_ptr<Dispatcher>& Dispatcher::Instance()
{
    // Made once, by whichever static initialiser or caller comes first.
    static const std::shared_ptr<Dispatcher> instance = std::make_shared<Dispatcher>();
    return instance;
}

}  // namespace util::evt
