// dpi: logical and physical sizes and positions. The plain classes serialise as {width, height}
// or {x, y}; the Size and Position wrappers as {"Logical": ...} or {"Physical": ...}.
function pairFrom(args, first, second, type) {
  if (args.length === 1) {
    const value = args[0]
    const inner = type in value ? value[type] : value
    return [inner[first], inner[second]]
  }
  return [args[0], args[1]]
}

class LogicalSize {
  type = 'Logical'

  constructor(...args) {
    ;[this.width, this.height] = pairFrom(args, 'width', 'height', 'Logical')
  }

  toPhysical(scaleFactor) {
    return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { width: this.width, height: this.height }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class PhysicalSize {
  type = 'Physical'

  constructor(...args) {
    ;[this.width, this.height] = pairFrom(args, 'width', 'height', 'Physical')
  }

  toLogical(scaleFactor) {
    return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { width: this.width, height: this.height }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class LogicalPosition {
  type = 'Logical'

  constructor(...args) {
    ;[this.x, this.y] = pairFrom(args, 'x', 'y', 'Logical')
  }

  toPhysical(scaleFactor) {
    return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { x: this.x, y: this.y }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class PhysicalPosition {
  type = 'Physical'

  constructor(...args) {
    ;[this.x, this.y] = pairFrom(args, 'x', 'y', 'Physical')
  }

  toLogical(scaleFactor) {
    return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { x: this.x, y: this.y }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class Size {
  constructor(size) {
    this.size = size
  }

  toLogical(scaleFactor) {
    return this.size instanceof LogicalSize ? this.size : this.size.toLogical(scaleFactor)
  }

  toPhysical(scaleFactor) {
    return this.size instanceof PhysicalSize ? this.size : this.size.toPhysical(scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { [this.size.type]: { width: this.size.width, height: this.size.height } }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

class Position {
  constructor(position) {
    this.position = position
  }

  toLogical(scaleFactor) {
    return this.position instanceof LogicalPosition
      ? this.position
      : this.position.toLogical(scaleFactor)
  }

  toPhysical(scaleFactor) {
    return this.position instanceof PhysicalPosition
      ? this.position
      : this.position.toPhysical(scaleFactor)
  }

  [SERIALIZE_TO_IPC_FN]() {
    return { [this.position.type]: { x: this.position.x, y: this.position.y } }
  }

  toJSON() {
    return this[SERIALIZE_TO_IPC_FN]()
  }
}

const dpi = namespace({
  LogicalPosition,
  LogicalSize,
  PhysicalPosition,
  PhysicalSize,
  Position,
  Size
})
