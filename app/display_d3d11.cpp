// Direct3D 11 device, swap chain and frame targets (Windows only).
#ifdef _WIN32
#include "app/display_d3d11.h"
#include "app/display_targets.h"

#include <d3d11.h>
#include <dxgi.h>

#include <cstdio>

#include "gpu/d3d11/d3d11.h"
#include "platform/debug_output.h"
#include "platform/error.h"
#include "platform/windows/wide_text.h"

namespace tidemere {
namespace {

constexpr int32_t swap_discard = 0;       // DXGI_SWAP_EFFECT_DISCARD
constexpr int32_t swap_flip_discard = 4;  // DXGI_SWAP_EFFECT_FLIP_DISCARD

struct D3dPathRow {
  const char* name;
  int32_t driver_type;
  int32_t swap_effect;
};

// Tried from top to bottom, so a discard row is used only when the flip row of the same driver
// failed, as it does on older Windows systems without the flip-discard effect.
constexpr D3dPathRow window_rows[] = {
    {"hardware/flip", driver_hardware, swap_flip_discard},
    {"hardware/discard", driver_hardware, swap_discard},
    {"warp/flip", driver_software, swap_flip_discard},
    {"warp/discard", driver_software, swap_discard},
};
// Without a window no swap chain is made, so the swap effect in these rows is only copied into
// render_path.
constexpr D3dPathRow offscreen_rows[] = {
    {"hardware/offscreen", driver_hardware, swap_discard},
    {"warp/offscreen", driver_software, swap_discard},
};

// Takes the pointer by reference to null it, and accepts null, so a partly filled record can be
// released.
template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

ID3D11Device* device_of(const DisplayDevice& display) { return static_cast<ID3D11Device*>(display.d3d_device); }
IDXGISwapChain* swap_chain_of(const DisplayDevice& display) {
  return static_cast<IDXGISwapChain*>(display.swap_chain);
}

// The helpers null only the local copies, so the record's untyped fields are cleared separately at
// the end. An empty record passes through unchanged, which lets the start-up loop call this before
// every attempt.
void release_objects(DisplayDevice& display) {
  auto* swap_chain = swap_chain_of(display);
  auto* context = static_cast<ID3D11DeviceContext*>(display.d3d_context);
  auto* device = device_of(display);
  release(swap_chain);
  release(context);
  release(device);
  display.swap_chain = display.d3d_context = display.d3d_device = nullptr;
}

// Gives the digits without a prefix; the caller adds 0x. The result 0x80070057 becomes "80070057".
std::string hex_code(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(hr));
  return text;
}

// One attempt at a path; the failure code on failure.
HRESULT create_device(const D3dPathRow& row, HWND window, int width, int height, DisplayDevice& display) {
  // The only level offered, so a device that cannot reach 11_0 fails at creation and the next row
  // is tried.
  const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  // The path codes are cast straight to the Direct3D enumeration: driver_hardware is 1, the
  // hardware type, and driver_software is 5, the WARP type. Renumbering either would select
  // another driver.
  const auto driver = static_cast<D3D_DRIVER_TYPE>(row.driver_type);
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGISwapChain* swap_chain = nullptr;
  HRESULT hr;
  if (window) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = static_cast<UINT>(width);
    desc.BufferDesc.Height = static_cast<UINT>(height);
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    // The back buffer itself has one sample, as flip effects require; multisampling happens in a
    // separate image resolved into it.
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    // Flip effects need at least two buffers.
    desc.BufferCount = 2;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = static_cast<DXGI_SWAP_EFFECT>(row.swap_effect);
    hr = D3D11CreateDeviceAndSwapChain(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level, 1,
                                       D3D11_SDK_VERSION, &desc, &swap_chain, &device, nullptr, &context);
  } else {
    hr = D3D11CreateDevice(nullptr, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level, 1, D3D11_SDK_VERSION,
                           &device, nullptr, &context);
  }
  // Stored before the result is looked at, so the caller can release through the record whether or
  // not creation succeeded.
  display.d3d_device = device;
  display.d3d_context = context;
  display.swap_chain = swap_chain;
  return hr;
}

// The steps after creation: frame latency, adapter name, window association.
void configure_dxgi(DisplayDevice& display) {
  IDXGIDevice1* dxgi_device = nullptr;
  if (FAILED(device_of(display)->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgi_device))))
    fail("DXGI device");
  // Lets at most one frame queue up, which keeps the delay between drawing and display short.
  dxgi_device->SetMaximumFrameLatency(1);
  IDXGIAdapter* adapter = nullptr;
  const HRESULT adapter_result = dxgi_device->GetAdapter(&adapter);
  // Released before the result is tested, so the failing branch does not have to do it.
  dxgi_device->Release();
  if (FAILED(adapter_result)) fail("GPU adapter");
  if (IDXGISwapChain* swap_chain = swap_chain_of(display)) {
    IDXGIFactory* factory = nullptr;
    if (FAILED(swap_chain->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
      adapter->Release();
      fail("swap chain factory");
    }
    // Full screen is the program's own (a borderless window), never DXGI's.
    DXGI_SWAP_CHAIN_DESC desc{};
    // The window is read back from the swap chain, which spares passing it in.
    swap_chain->GetDesc(&desc);
    const HRESULT association = factory->MakeWindowAssociation(desc.OutputWindow, DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
    if (FAILED(association)) {
      adapter->Release();
      fail("window-managed fullscreen");
    }
  }
  DXGI_ADAPTER_DESC description{};
  // A missing description is no error; the adapter name just stays as it was.
  if (SUCCEEDED(adapter->GetDesc(&description))) display.adapter_name = narrow(description.Description);
  adapter->Release();
}

uint32_t choose_sample_count(const DisplayDevice& display) {
  if (display.render_path.driver_type == driver_software) return 1;
  // Zero quality levels means four samples are not supported. Starting from 0 makes a query that
  // fails count as unsupported too.
  UINT color = 0, depth = 0;
  device_of(display)->CheckMultisampleQualityLevels(DXGI_FORMAT_B8G8R8A8_UNORM, 4, &color);
  device_of(display)->CheckMultisampleQualityLevels(DXGI_FORMAT_D24_UNORM_S8_UINT, 4, &depth);
  return color > 0 && depth > 0 ? 4 : 1;
}

bool set_up_gpu(DisplayDevice& display) {
  gpu::Desc desc;
  desc.environment = display.environment;
  desc.d3d11_device = display.d3d_device;
  desc.d3d11_device_context = display.d3d_context;
  gpu::setup(desc);
  return gpu::isvalid();
}

}  // namespace

bool init_d3d11_display(const DisplayRequest& request, DisplayDevice& display, std::string& diagnostic) {
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.x_window));
  // Stays all zero when there is no window, and the size then becomes 1 x 1, which the off-screen
  // branch of create_device does not use.
  RECT client{};
  if (window) GetClientRect(window, &client);
  const int width = std::max<int>(1, client.right - client.left);
  const int height = std::max<int>(1, client.bottom - client.top);
  const D3dPathRow* rows = window ? window_rows : offscreen_rows;
  const size_t count = window ? std::size(window_rows) : std::size(offscreen_rows);
  // The programs are compiled first, before any device or swap chain takes
  // the window: a compiler that refuses one leaves no Direct3D path that
  // could draw the aquarium, and the window goes to OpenGL untouched.
  std::string refused;
  if (!gpu::d3d11::compile_registered_stages(&refused)) {
    debug_output("Drawing through OpenGL: the Direct3D 11 shader compiler refuses the " + refused);
    // Notes the refusal for each row that would have been tried, so the final error still lists
    // every path, for example " hardware/flip=shader compiler".
    for (size_t i = 0; i < count; ++i)
      if (!request.warp || rows[i].driver_type == driver_software)
        diagnostic += std::string(" ") + rows[i].name + "=shader compiler";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const D3dPathRow& row = rows[i];
    if (request.warp && row.driver_type != driver_software) continue;
    release_objects(display);
    const HRESULT hr = create_device(row, window, width, height, display);
    if (FAILED(hr)) {
      // Clears the record so that the next row, or the caller, does not meet leftovers of this
      // attempt.
      release_objects(display);
      diagnostic += std::string(" ") + row.name + "=0x" + hex_code(hr);
      continue;
    }
    // The order from here matters: choose_sample_count reads the driver type from render_path, the
    // environment takes the sample count, and set_up_gpu passes the environment on. The count
    // comes from the device itself, so one set-up is enough here, unlike on OpenGL.
    display.render_path = {row.driver_type, row.swap_effect, row.name};
    configure_dxgi(display);
    display.sample_count = choose_sample_count(display);
    display.environment = gpu::Environment{gpu::PixelFormat::BGRA8, gpu::PixelFormat::DepthStencil,
                                           static_cast<int>(display.sample_count)};
    if (!set_up_gpu(display)) {
      release_objects(display);
      diagnostic += std::string(" ") + row.name + "=feature level 11_0";
      continue;
    }
    return true;
  }
  return false;
}

void rebuild_swap_chain_targets(DisplayDevice& display, int w, int h) {
  IDXGISwapChain* swap_chain = swap_chain_of(display);
  // The context holds references to the views bound to it, so they are unbound before the targets
  // are released.
  static_cast<ID3D11DeviceContext*>(display.d3d_context)->ClearState();
  // Every reference to a back buffer must be gone before the resize.
  release_targets(display);
  // The 0 and DXGI_FORMAT_UNKNOWN keep the buffer count and format the swap chain was created
  // with.
  if (FAILED(swap_chain->ResizeBuffers(0, static_cast<UINT>(w), static_cast<UINT>(h), DXGI_FORMAT_UNKNOWN, 0)))
    fail("resize window");
  // In Direct3D 11 buffer 0 stands for the current back buffer after each present with these swap
  // effects, so wrapping it once per resize is enough.
  ID3D11Texture2D* back_buffer = nullptr;
  if (FAILED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back_buffer))))
    fail("swap texture");
  const gpu::Image back = gpu::d3d11::wrap_texture(back_buffer, "swap chain back buffer");
  back_buffer->Release();  // the image holds its own reference
  const int samples = static_cast<int>(display.sample_count);
  // The same layout as in rebuild_targets, with the swap chain's buffer in the place of the
  // single-sampled image, so frame_targets and final_image need no Direct3D case.
  if (samples > 1) {
    display.resolve_image = back;
    check_target(back, "swap texture");
    display.resolve_view = make_attachment(gpu::ViewKind::ResolveAttachment, back, "frame resolve");
    check_target(display.resolve_view, "resolve target");
    display.color_image = make_target(w, h, gpu::PixelFormat::BGRA8, samples, "frame colour multisampled");
    check_target(display.color_image, "multisampled color");
  } else {
    display.color_image = back;
    check_target(back, "swap texture");
  }
  display.color_view = make_attachment(gpu::ViewKind::ColorAttachment, display.color_image, "frame colour");
  check_target(display.color_view, "color target");
  display.depth_image = make_target(w, h, gpu::PixelFormat::DepthStencil, samples, "frame depth");
  check_target(display.depth_image, "depth texture");
  display.depth_view = make_attachment(gpu::ViewKind::DepthStencilAttachment, display.depth_image, "frame depth");
  check_target(display.depth_view, "depth target");
  // Written only after all checks have passed, so a failed rebuild leaves the size at 0.
  display.render_width = w;
  display.render_height = h;
}

void present_swap_chain(DisplayDevice& display) {
  // The 1 waits for one vertical blank. A covered window yields a success status, so it does not
  // count as a failure here.
  if (FAILED(swap_chain_of(display)->Present(1, 0))) fail("present frame");
}

// Called after gpu::shutdown, when the layer no longer uses the device. On an OpenGL record the
// three pointers are null and nothing is released.
void release_d3d11_device(DisplayDevice& display) { release_objects(display); }

}  // namespace tidemere
#endif
