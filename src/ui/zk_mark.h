#pragma once

// The state a status icon shows.
enum class ZkMark { ok, warn, wait, busy };
