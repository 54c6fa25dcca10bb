/*
 * Out-of-line members of the sink interface and the delegator: flush does nothing by default, and
 * the delegator forwards each piece to its current target or drops it.
 */
#include "engine/console/ConsoleRenderingContext.h"

namespace con {

void IConsoleRenderingContext::flush() {}

IConsoleRenderingContext::~IConsoleRenderingContext() = default;

CConsoleRenderingContextDelegator::CConsoleRenderingContextDelegator(IConsoleRenderingContext * target)
    : mTarget(target) {}

void CConsoleRenderingContextDelegator::write(std::string const & text) {
    if (mTarget) mTarget->write(text);
}

void CConsoleRenderingContextDelegator::redirect(IConsoleRenderingContext * target) { mTarget = target; }

}  // namespace con
