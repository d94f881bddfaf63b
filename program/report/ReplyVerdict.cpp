/*
 * Judges a snapshot of the reply and keeps no state, so each call decides afresh.
 */
#include "ReplyVerdict.h"

#include "WireContract.h"

bool IsConfirmed(const ReplySoFar& reply) {
  return reply.HasHeaderLines && reply.LastHeaderLine == wire::ConfirmingLine;
}

bool IsVerdictFinal(const ReplySoFar& reply) {
  return IsConfirmed(reply) || reply.InBody || reply.Stopped || reply.ServerClosed;
}
