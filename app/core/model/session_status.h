/*
 * Names the nine states of a transfer session, from waiting through sending to finished, declined,
 * or canceled by either side.
 */
#pragma once

#include "core/model/record_mapper.h"

namespace kestrow {

enum class SessionStatus {
  waiting,
  recipientBusy,
  declined,
  tooManyAttempts,
  sending,
  finished,
  finishedWithErrors,
  canceledBySender,
  canceledByReceiver
};
KESTROW_ENUM(SessionStatus, waiting, recipientBusy, declined, tooManyAttempts, sending, finished,
             finishedWithErrors, canceledBySender, canceledByReceiver)

}  // namespace kestrow
