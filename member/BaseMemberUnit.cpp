/*
 * Defines MemberBackEnd, which stays null until a host attaches one.
 */
#include "member/BaseMemberUnit.h"

TBaseMember* MemberBackEnd = nullptr;
