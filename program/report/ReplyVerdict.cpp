#include "ReplyVerdict.h"

bool IsConfirmed(const ReplySoFar& reply) {
  return reply.HasHeaderLines && reply.LastHeaderLine == "OK";
}

bool IsVerdictFinal(const ReplySoFar& reply) {
  return IsConfirmed(reply) || reply.InBody || reply.Stopped || reply.ServerClosed;
}
