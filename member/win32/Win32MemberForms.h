// The Win32 view of the member-card test dialog, built from kMemberTestFormLayout; what
// its buttons do is TMemberTestBehaviour's, with the channel box's text. An error a back
// end throws is shown in an error box once the call has returned. Window thread only.
#pragma once

// The member-card test dialog, without an owner, until its close box closes it: the main
// window's Test command in member-card mode.
void Win32ShowMemberTestForm();
