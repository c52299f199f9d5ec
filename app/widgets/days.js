.pragma library

// Whole local days from the date's day to today; negative for later days.
function daysAgo(when) {
    const day = new Date(when.getFullYear(), when.getMonth(), when.getDate())
    const now = new Date()
    const today = new Date(now.getFullYear(), now.getMonth(), now.getDate())
    return Math.round((today - day) / 86400000)
}
