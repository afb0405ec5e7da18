// notification: native notifications. Sending and the permission go through the page's
// Notification, which the notification group's page script installs.
const Importance = { None: 0, Min: 1, Low: 2, Default: 3, High: 4 }

const ScheduleEvery = {
  Year: 'year',
  Month: 'month',
  TwoWeeks: 'twoWeeks',
  Week: 'week',
  Day: 'day',
  Hour: 'hour',
  Minute: 'minute',
  Second: 'second'
}

const Visibility = { Secret: -1, Private: 0, Public: 1 }

class Schedule {
  static at(date, repeating = false, allowWhileIdle = false) {
    return {
      at: { date, repeating, allowWhileIdle },
      interval: undefined,
      every: undefined
    }
  }

  static interval(interval, allowWhileIdle = false) {
    return {
      at: undefined,
      interval: { interval, allowWhileIdle },
      every: undefined
    }
  }

  static every(kind, count, allowWhileIdle = false) {
    return {
      at: undefined,
      interval: undefined,
      every: { interval: kind, count, allowWhileIdle }
    }
  }
}

class NotificationListener {
  constructor(event, channelId) {
    this.plugin = 'notification'
    this.event = event
    this.channelId = channelId
  }

  async unregister() {
    return invoke('plugin:notification|remove_listener', {
      event: this.event,
      channelId: this.channelId
    })
  }
}

async function addNotificationListener(event, cb) {
  const handler = new Channel(cb)
  await invoke('plugin:notification|register_listener', { event, handler })
  return new NotificationListener(event, handler.id)
}

const notification = namespace({
  get Importance() {
    return Importance
  },
  get ScheduleEvery() {
    return ScheduleEvery
  },
  get Visibility() {
    return Visibility
  },
  Schedule,
  ...commandMembers({
    active: 'plugin:notification|get_active',
    cancelAll: 'plugin:notification|cancel',
    // Not the snake-case key of the others, so admission refuses it.
    channels: 'plugin:notification|listChannels',
    pending: 'plugin:notification|get_pending',
    removeAllActive: 'plugin:notification|remove_active'
  }),
  async cancel(notifications) {
    return invoke('plugin:notification|cancel', { notifications })
  },
  async createChannel(channel) {
    return invoke('plugin:notification|create_channel', { ...channel })
  },
  async isPermissionGranted() {
    if (window.Notification.permission !== 'default') {
      return window.Notification.permission === 'granted'
    }
    return invoke('plugin:notification|is_permission_granted')
  },
  async onAction(cb) {
    return addNotificationListener('actionPerformed', cb)
  },
  async onNotificationReceived(cb) {
    return addNotificationListener('notification', cb)
  },
  async registerActionTypes(types) {
    return invoke('plugin:notification|register_action_types', { types })
  },
  async removeActive(notifications) {
    return invoke('plugin:notification|remove_active', { notifications })
  },
  async removeChannel(id) {
    return invoke('plugin:notification|delete_channel', { id })
  },
  async requestPermission() {
    return window.Notification.requestPermission()
  },
  async sendNotification(options) {
    if (typeof options === 'string') {
      new window.Notification(options)
    } else {
      new window.Notification(options.title, options)
    }
  }
})
window.__TARNWELL_PLUGIN_NOTIFICATION__ = notification
Object.defineProperty(window.__TARNWELL__, 'notification', { value: notification })
