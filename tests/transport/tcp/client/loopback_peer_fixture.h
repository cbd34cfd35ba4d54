// The stack I/O handler aimed at a loopback listener, and the peer the
// listener accepts for it; shared by the handler tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include "transport/tcp/client/net_io_handler_stack.h"
#include "tests/transport/tcp/net_stack_fixture.h"
#include "tests/platform/net/posix_helpers.h"

class LoopbackPeerFixture : public NetStackFixture {
 protected:
  // Listens on a free loopback port and aims a new handler at it, with the
  // connect time-out CONNECT_MS.
  void AimHandlerAtListener(int connectMs) {
    listener_ = testposix::ListenLoopback(4, port_);
    ASSERT_GE(listener_, 0);
    handler_ = net::NetCreate<net::TNetIOHandlerStack>(nullptr);
    handler_->SetHost(u"127.0.0.1");
    handler_->SetPort(port_);
    handler_->SetConnectTimeout(connectMs);
  }
  // Opens the handler and takes the listener's peer of it within ACCEPT_MS.
  void ConnectPeer(int acceptMs) {
    handler_->OpenHandler();
    peer_ = testposix::AcceptWithin(listener_, acceptMs);
    ASSERT_GE(peer_, 0);
  }
  void TearDown() override {
    ui::Free(handler_);
    testposix::CloseFd(peer_);
    testposix::CloseFd(listener_);
    NetStackFixture::TearDown();
  }

  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
  net::TNetIOHandlerStack* handler_ = nullptr;
};
