#pragma once

namespace stats {

// The name of a SQLite VFS, registered once a process (any thread; later calls return the same
// name), that is the default one but for the writes into a database's log (the -wal file): those
// it gathers in memory while they follow each other, and makes as one write when SQLite syncs
// the log, reads from it, asks its size, truncates, controls or closes it, or when 8 MiB have
// gathered. A commit of a batch writes a frame header and a page for every page it changed, two
// system calls each (about 55 for a batch of 64 reports); they become one a 64 KiB.
//
// For a connection under synchronous=FULL only: there SQLite syncs the log before every commit
// publishes its frames in the shared index, so the frames are in the file before any other
// connection (a reader, the checkpointer, through the default VFS) may look for them. Under
// NORMAL a commit is published without a sync, and its frames could still be in memory.
//
// What is durable does not change: a commit returns only after the log's sync, and the sync
// makes the gathered writes first, so a frame that a crash could lose is one that SQLite had not
// synced either. A write that fails when it is finally made fails the call that made it (the
// sync, the read...) with the error the write would have had (SQLITE_FULL on a full disk), and
// the transaction fails as it would have.
const char* LogWriteBufferVfs();

}  // namespace stats
