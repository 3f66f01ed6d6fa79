#pragma once
// What makes a test program's update check honour the environment: with
// PELTO_TEST_UPDATE_URL set, updates come from that folder (plain HTTP to
// a loopback address allowed) and are verified with the Ed25519 public key
// PELTO_TEST_UPDATE_KEY (64 hex digits). The program itself never calls
// this, so only test programs read these variables.

namespace pelto::test {

void HonourTestUpdateSource();

}  // namespace pelto::test
