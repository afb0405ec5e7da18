// tray: icons in the notification area. A tray icon's action is a page function behind a channel.
function trayEvent(event) {
  if (event.position) {
    event.position = new PhysicalPosition(event.position)
  }
  if (event.rect) {
    event.rect.position = new PhysicalPosition(event.rect.position)
    event.rect.size = new PhysicalSize(event.rect.size)
  }
  return event
}

class TrayIcon extends Resource {
  #id

  constructor(rid, id) {
    super(rid)
    this.#id = id
  }

  get id() {
    return this.#id
  }

  static async getById(id) {
    return invoke('plugin:tray|get_by_id', { id }).then((rid) =>
      rid === null || rid === undefined ? null : new TrayIcon(rid, id)
    )
  }

  static async removeById(id) {
    return invoke('plugin:tray|remove_by_id', { id })
  }

  static async new(options) {
    const handler = new Channel()
    if (options) {
      if (options.menu) {
        options.menu = [options.menu.rid, options.menu.kind]
      }
      if (options.icon) {
        options.icon = transformImage(options.icon)
      }
      if (typeof options.action === 'function') {
        const action = options.action
        handler.onmessage = (event) => action(trayEvent(event))
        delete options.action
      }
    }
    return invoke('plugin:tray|new', { options: options || {}, handler }).then(
      ([rid, id]) => new TrayIcon(rid, id)
    )
  }

  async setIcon(icon) {
    return invoke('plugin:tray|set_icon', { rid: this.rid, icon: transformImage(icon) })
  }

  async setMenu(menu) {
    return invoke('plugin:tray|set_menu', {
      rid: this.rid,
      menu: menu ? [menu.rid, menu.kind] : null
    })
  }

  async setTooltip(tooltip) {
    return invoke('plugin:tray|set_tooltip', { rid: this.rid, tooltip })
  }

  async setTitle(title) {
    return invoke('plugin:tray|set_title', { rid: this.rid, title })
  }

  async setVisible(visible) {
    return invoke('plugin:tray|set_visible', { rid: this.rid, visible })
  }

  async setTempDirPath(path) {
    return invoke('plugin:tray|set_temp_dir_path', { rid: this.rid, path })
  }

  async setIconAsTemplate(asTemplate) {
    return invoke('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate })
  }

  async setIconWithAsTemplate(icon, asTemplate) {
    return invoke('plugin:tray|set_icon_with_as_template', {
      rid: this.rid,
      icon: transformImage(icon),
      asTemplate
    })
  }

  async setMenuOnLeftClick(onLeft) {
    return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft })
  }

  async setShowMenuOnLeftClick(onLeft) {
    return invoke('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft })
  }
}

const tray = namespace({ TrayIcon })
