#include <gtest/gtest.h>

#include "ErrorName.h"

namespace {

struct Row {
  std::int32_t code;
  const char* name;
};

// Written out again here on purpose: a test that derived its rows from the code would agree with
// any mistake in it.
constexpr Row kNames[] = {
    {10004, "WSAEINTR"},           {10009, "WSAEBADF"},          {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},          {10022, "WSAEINVAL"},         {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},     {10036, "WSAEINPROGRESS"},    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},        {10039, "WSAEDESTADDRREQ"},   {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},      {10042, "WSAENOPROTOOPT"},    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"}, {10045, "WSAEOPNOTSUPP"},     {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},    {10048, "WSAEADDRINUSE"},     {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},        {10051, "WSAENETUNREACH"},    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},    {10054, "WSAECONNRESET"},     {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},         {10057, "WSAENOTCONN"},       {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},    {10060, "WSAETIMEDOUT"},      {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},           {10063, "WSAENAMETOOLONG"},   {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},    {10066, "WSAENOTEMPTY"},      {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},          {10069, "WSAEDQUOT"},         {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},         {10091, "WSASYSNOTREADY"},    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},  {11001, "WSAHOST_NOT_FOUND"}, {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},     {11004, "WSANO_DATA"},
};

TEST(ErrorName, NamesEveryWindowsSockets11Error) {
  ASSERT_EQ(std::size(kNames), 50u);
  for (const Row& row : kNames) EXPECT_EQ(ErrorName(row.code), row.name) << "code " << row.code;
}

TEST(ErrorName, EveryOtherCodeIsUndefined) {
  const std::int32_t others[] = {0,     -1,    -10061, -2147483647 - 1, 1,         10000,
                                 10003, 10005, 10008,  10010,           10012,     10015,
                                 10021, 10023, 10025,  10034,           10072,     10090,
                                 10094, 11000, 11005,  10061 + 65536,   2147483647};
  for (std::int32_t code : others) {
    EXPECT_EQ(ErrorName(code), "UNDEFINED WINSOCK ERROR") << "code " << code;
  }
}

TEST(ErrorName, OnlyTheFiftyCodesHaveNames) {
  int named = 0;
  for (std::int32_t code = 9000; code < 12000; ++code) {
    if (ErrorName(code) != "UNDEFINED WINSOCK ERROR") ++named;
  }
  EXPECT_EQ(named, 50);
}

}  // namespace
