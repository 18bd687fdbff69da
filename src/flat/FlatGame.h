// Entry point of the flat game: shows frmQuillmere and runs its window loop until it closes.
#pragma once

namespace store {
class clsDBConnection;
}

namespace flat {

// Shows frmQuillmere. Form_Load runs inside this call, and an error raised while loading
// reaches the caller (no window loop runs then). Returns when the window has closed (close
// button, Escape, SIGTERM, SIGINT, SIGHUP or the display going away); Form_Unload has then
// stored the times through `db`.
void RunFlatGame(store::clsDBConnection& db);

}  // namespace flat
