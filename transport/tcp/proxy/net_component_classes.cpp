#include "transport/tcp/proxy/net_component_classes.h"

#include "platform/classes/component_stream.h"
#include "transport/tcp/client/net_io_handler_stack.h"
#include "transport/tcp/client/net_tcp_client.h"
#include "transport/tcp/client/net_tcp_connection.h"
#include "transport/tcp/proxy/net_socks.h"
#include "transport/tcp/stack/net_component.h"
#include "transport/tcp/stack/net_intercept.h"

namespace net {

void RegisterNetClasses() {
  ui::RegisterComponentClass<TNetInitializerComponent>();
  ui::RegisterComponentClass<TNetBaseComponent>();
  ui::RegisterComponentClass<TNetComponent>();
  ui::RegisterComponentClass<TNetConnectionIntercept>();
  ui::RegisterComponentClass<TNetTCPConnection>();
  ui::RegisterComponentClass<TNetTCPClientCustom>();
  ui::RegisterComponentClass<TNetTCPClient>();
  ui::RegisterComponentClass<TNetIOHandlerStack>();
  ui::RegisterComponentClass<TNetSocksInfo>();
}

}  // namespace net
