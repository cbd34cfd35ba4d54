// A program that links the client and the proxy libraries but names nothing of
// the SOCKS client still finds a proxy behind every socket handler: its own,
// on the SOCKS port, switched off.
#include <gtest/gtest.h>

#include "platform/runtime/rtl_string.h"
#include "transport/tcp/client/net_io_handler_stack.h"
#include "transport/tcp/client/net_transparent_proxy.h"

namespace {

TEST(DefaultProxy, ASocketHandlerReadsAnOwnedProxyThatIsOff) {
  auto* handler = net::NetCreate<net::TNetIOHandlerStack>(nullptr);
  net::TNetCustomTransparentProxy* proxy = handler->TransparentProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_TRUE(handler->OwnsProxy());
  EXPECT_EQ(rtl::StringToUtf8(proxy->ClassName()), "TNetSocksInfo");
  EXPECT_EQ(proxy->Port(), 1080);
  EXPECT_FALSE(proxy->IsEnabled());
  EXPECT_EQ(handler->TransparentProxy(), proxy) << "read again, the same proxy";
  ui::Free(handler);
}

}  // namespace
