// menu: native menus and their items. Every item is a resource with its menu id and kind; an
// item's action is a page function behind a channel that receives the item's id.
const NativeIcon = Object.fromEntries(
  [
    'Add',
    'Advanced',
    'Bluetooth',
    'Bookmarks',
    'Caution',
    'ColorPanel',
    'ColumnView',
    'Computer',
    'EnterFullScreen',
    'Everyone',
    'ExitFullScreen',
    'FlowView',
    'Folder',
    'FolderBurnable',
    'FolderSmart',
    'FollowLinkFreestanding',
    'FontPanel',
    'GoLeft',
    'GoRight',
    'Home',
    'IChatTheater',
    'IconView',
    'Info',
    'InvalidDataFreestanding',
    'LeftFacingTriangle',
    'ListView',
    'LockLocked',
    'LockUnlocked',
    'MenuMixedState',
    'MenuOnState',
    'MobileMe',
    'MultipleDocuments',
    'Network',
    'Path',
    'PreferencesGeneral',
    'QuickLook',
    'RefreshFreestanding',
    'Refresh',
    'Remove',
    'RevealFreestanding',
    'RightFacingTriangle',
    'Share',
    'Slideshow',
    'SmartBadge',
    'StatusAvailable',
    'StatusNone',
    'StatusPartiallyAvailable',
    'StatusUnavailable',
    'StopProgressFreestanding',
    'StopProgress',
    'TrashEmpty',
    'TrashFull',
    'User',
    'UserAccounts',
    'UserGroup',
    'UserGuest'
  ].map((name) => [name, name])
)

function menuItemPair(item) {
  return [item.rid, item.kind]
}

function prepareAboutIcon(options) {
  const about = options.item && typeof options.item === 'object' ? options.item.About : undefined
  if (about && typeof about === 'object' && about.icon) {
    about.icon = transformImage(about.icon)
  }
}

// A nested item description: existing items travel as [rid, kind]; new ones get their own
// channel for their action.
function prepareNestedItem(item) {
  if ('rid' in item) {
    return menuItemPair(item)
  }
  prepareAboutIcon(item)
  if (item.icon) {
    item.icon = transformImage(item.icon)
  }
  if (item.items) {
    item.items = item.items.map(prepareNestedItem)
  }
  if (typeof item.action === 'function') {
    const handler = new Channel(item.action)
    delete item.action
    item.handler = handler
  }
  return item
}

async function newMenuObject(kind, options) {
  const handler = new Channel()
  if (options && typeof options === 'object') {
    if (typeof options.action === 'function') {
      handler.onmessage = options.action
      delete options.action
    }
    prepareAboutIcon(options)
    if (options.icon) {
      options.icon = transformImage(options.icon)
    }
    if (options.items) {
      options.items = options.items.map(prepareNestedItem)
    }
  }
  return invoke('plugin:menu|new', { kind, options, handler })
}

function itemsArgument(items) {
  const list = Array.isArray(items) ? items : [items]
  return list.map((item) => ('rid' in item ? menuItemPair(item) : item))
}

class MenuItemBase extends Resource {
  #id
  #kind

  constructor(rid, id, kind) {
    super(rid)
    this.#id = id
    this.#kind = kind
  }

  get id() {
    return this.#id
  }

  get kind() {
    return this.#kind
  }
}

// Members of the items that carry a text, shared by every class but Menu.
const textMembers = {
  async text() {
    return invoke('plugin:menu|text', { rid: this.rid, kind: this.kind })
  },
  async setText(text) {
    return invoke('plugin:menu|set_text', { rid: this.rid, kind: this.kind, text })
  }
}

const enabledMembers = {
  async isEnabled() {
    return invoke('plugin:menu|is_enabled', { rid: this.rid, kind: this.kind })
  },
  async setEnabled(enabled) {
    return invoke('plugin:menu|set_enabled', { rid: this.rid, kind: this.kind, enabled })
  }
}

const acceleratorMembers = {
  async setAccelerator(accelerator) {
    return invoke('plugin:menu|set_accelerator', { rid: this.rid, kind: this.kind, accelerator })
  }
}

const iconMembers = {
  async setIcon(icon) {
    return invoke('plugin:menu|set_icon', {
      rid: this.rid,
      kind: this.kind,
      icon: transformImage(icon)
    })
  }
}

const containerMembers = {
  async append(items) {
    return invoke('plugin:menu|append', {
      rid: this.rid,
      kind: this.kind,
      items: itemsArgument(items)
    })
  },
  async prepend(items) {
    return invoke('plugin:menu|prepend', {
      rid: this.rid,
      kind: this.kind,
      items: itemsArgument(items)
    })
  },
  async insert(items, position) {
    return invoke('plugin:menu|insert', {
      rid: this.rid,
      kind: this.kind,
      items: itemsArgument(items),
      position
    })
  },
  async remove(item) {
    return invoke('plugin:menu|remove', {
      rid: this.rid,
      kind: this.kind,
      item: menuItemPair(item)
    })
  },
  async removeAt(position) {
    return invoke('plugin:menu|remove_at', { rid: this.rid, kind: this.kind, position }).then(
      itemFromKind
    )
  },
  async items() {
    return invoke('plugin:menu|items', { rid: this.rid, kind: this.kind }).then((items) =>
      items.map(itemFromKind)
    )
  },
  async get(id) {
    return invoke('plugin:menu|get', { rid: this.rid, kind: this.kind, id }).then((item) =>
      item ? itemFromKind(item) : null
    )
  },
  async popup(at, window) {
    return invoke('plugin:menu|popup', {
      rid: this.rid,
      kind: this.kind,
      window: window ? window.label : null,
      at: at instanceof Position ? at : at ? new Position(at) : null
    })
  }
}

class MenuItem extends MenuItemBase {
  static async new(options) {
    return newMenuObject('MenuItem', options).then(([rid, id]) => new MenuItem(rid, id))
  }

  constructor(rid, id) {
    super(rid, id, 'MenuItem')
  }
}
defineMethods(MenuItem, textMembers, enabledMembers, acceleratorMembers)

class CheckMenuItem extends MenuItemBase {
  static async new(options) {
    return newMenuObject('Check', options).then(([rid, id]) => new CheckMenuItem(rid, id))
  }

  constructor(rid, id) {
    super(rid, id, 'Check')
  }

  async isChecked() {
    return invoke('plugin:menu|is_checked', { rid: this.rid })
  }

  async setChecked(checked) {
    return invoke('plugin:menu|set_checked', { rid: this.rid, checked })
  }
}
defineMethods(CheckMenuItem, textMembers, enabledMembers, acceleratorMembers)

class IconMenuItem extends MenuItemBase {
  static async new(options) {
    return newMenuObject('Icon', options).then(([rid, id]) => new IconMenuItem(rid, id))
  }

  constructor(rid, id) {
    super(rid, id, 'Icon')
  }
}
defineMethods(IconMenuItem, textMembers, enabledMembers, acceleratorMembers, iconMembers)

class PredefinedMenuItem extends MenuItemBase {
  static async new(options) {
    return newMenuObject('Predefined', options).then(
      ([rid, id]) => new PredefinedMenuItem(rid, id)
    )
  }

  constructor(rid, id) {
    super(rid, id, 'Predefined')
  }
}
defineMethods(PredefinedMenuItem, textMembers)

class Submenu extends MenuItemBase {
  static async new(options) {
    return newMenuObject('Submenu', options).then(([rid, id]) => new Submenu(rid, id))
  }

  constructor(rid, id) {
    super(rid, id, 'Submenu')
  }

  async setAsWindowsMenuForNSApp() {
    return invoke('plugin:menu|set_as_windows_menu_for_nsapp', { rid: this.rid })
  }

  async setAsHelpMenuForNSApp() {
    return invoke('plugin:menu|set_as_help_menu_for_nsapp', { rid: this.rid })
  }
}
defineMethods(Submenu, textMembers, enabledMembers, iconMembers, containerMembers)

class Menu extends MenuItemBase {
  static async new(options) {
    return newMenuObject('Menu', options).then(([rid, id]) => new Menu(rid, id))
  }

  static async default() {
    return invoke('plugin:menu|create_default').then(([rid, id]) => new Menu(rid, id))
  }

  constructor(rid, id) {
    super(rid, id, 'Menu')
  }

  async setAsAppMenu() {
    return invoke('plugin:menu|set_as_app_menu', { rid: this.rid }).then((menu) =>
      menu ? new Menu(menu[0], menu[1]) : null
    )
  }

  async setAsWindowMenu(window) {
    return invoke('plugin:menu|set_as_window_menu', {
      rid: this.rid,
      window: window ? window.label : null
    }).then((menu) => (menu ? new Menu(menu[0], menu[1]) : null))
  }
}
defineMethods(Menu, containerMembers)

const ITEM_CLASSES = {
  Menu,
  MenuItem,
  Submenu,
  Check: CheckMenuItem,
  Icon: IconMenuItem,
  Predefined: PredefinedMenuItem
}

function itemFromKind([rid, id, kind]) {
  const ItemClass = ITEM_CLASSES[kind]
  return ItemClass ? new ItemClass(rid, id) : null
}

const menu = namespace({
  Menu,
  MenuItem,
  Submenu,
  CheckMenuItem,
  IconMenuItem,
  PredefinedMenuItem,
  get NativeIcon() {
    return NativeIcon
  },
  itemFromKind
})
