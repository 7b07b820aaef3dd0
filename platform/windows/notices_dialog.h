// The notices dialog's resource: its template number and control numbers,
// shared by the resource script and the dialog procedure.
#pragma once

#define TIDEMERE_NOTICES_DIALOG 120
#define TIDEMERE_NOTICES_LIST 121
#define TIDEMERE_NOTICES_TEXT 122
